package io.vorn.natives;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.Linker;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.nio.file.Path;

/**
 * Shared pieces of the foreign function back-end. Short calls that never
 * block for long are linked as critical downcalls with heap access: the
 * byte[] of an encoded string is passed in place, with no copy and no
 * thread-state transition. A returned char * is taken as a 64-bit integer
 * (the same register under the C calling conventions of both supported
 * targets), so a NULL answer costs no segment object.
 */
final class Ffm {
    private Ffm() {}

    static final Linker LINKER = Linker.nativeLinker();
    static final Linker.Option CRITICAL = Linker.Option.critical(true);

    /** Opens the library for the life of the process; throws IllegalArgumentException when dlopen fails. */
    static SymbolLookup open(Path file) {
        return SymbolLookup.libraryLookup(file, Arena.global());
    }

    static MethodHandle bind(SymbolLookup lookup, String name, FunctionDescriptor descriptor,
            Linker.Option... options) {
        MemorySegment symbol = lookup.find(name)
                .orElseThrow(() -> new UnsatisfiedLinkError("the library has no export " + name));
        return LINKER.downcallHandle(symbol, descriptor, options);
    }

    /** Copies the NUL-terminated UTF-8 string at address, then releases it with free. */
    static String take(long address, MethodHandle free) {
        if (address == 0) {
            return null;
        }
        try {
            return MemorySegment.ofAddress(address).reinterpret(Long.MAX_VALUE).getString(0);
        } finally {
            try {
                free.invokeExact(address);
            } catch (Throwable t) {
                throw rethrow(t);
            }
        }
    }

    /** A downcall declares Throwable; only errors of the JVM itself can come out of it. */
    static RuntimeException rethrow(Throwable t) {
        if (t instanceof RuntimeException r) {
            return r;
        }
        if (t instanceof Error e) {
            throw e;
        }
        return new IllegalStateException(t);
    }

    static MemorySegment ofNullable(byte[] bytes) {
        return bytes == null ? MemorySegment.NULL : MemorySegment.ofArray(bytes);
    }
}
