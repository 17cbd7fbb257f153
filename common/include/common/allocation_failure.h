// What both libraries do when memory runs out: end the process at once,
// writing nothing.
//
// An exception must never leave an export, and an export cannot do anything
// useful without the memory it asked for. Letting std::bad_alloc unwind to
// the export's noexcept boundary would make std::terminate print its message
// into the host's console, after the unwinding had released locks over
// half-changed tables. Instead, allocation failure never throws:
//   - operator new calls the new-handler below, which aborts;
//   - code that allocates with malloc calls allocation_failed() on NULL.
//
// Each library links its own copy of the C++ runtime, kept local, so the
// new-handler it installs (once, when it is loaded) governs only its own
// operator new; the host's handler, and the other library's, are untouched.
#pragma once

#if defined(_WIN32)
#include "common/windows_api.h"
#endif

#include <cstdlib>
#include <new>

namespace common {

#if defined(_WIN32)
// Ends the process at once with exit code 3, abort()'s code there; prints
// nothing, runs no exit handler.
//
// abort() itself will not do on Windows: the C runtime is one DLL shared
// with the host, and what its abort() does is the host's setting. By default
// it may print a message and has Windows Error Reporting record a crash
// (_WRITE_ABORT_MSG, _CALL_REPORTFAULT), and without that it ends through
// ExitProcess, which runs every DLL's detach code; turning the flags off
// (_set_abort_behavior) would change the host's own abort() too.
// TerminateProcess on the own process ends every thread where it stands,
// running no atexit handler, no DLL's detach code and no exception filter of
// the host, none of which can be trusted with the allocator exhausted.
[[noreturn]] inline void allocation_failed() noexcept {
  TerminateProcess(GetCurrentProcess(), 3);
  // Not reached: a process that terminates itself does not return from it.
  std::_Exit(3);
}
#else
// Ends the process with SIGABRT; prints nothing, runs no exit handler.
[[noreturn]] inline void allocation_failed() noexcept { std::abort(); }
#endif

// Makes every failed operator new of the calling library call
// allocation_failed() instead of throwing std::bad_alloc. Called from the
// library's load-time constructor (in the singletons file of each library).
inline void install_allocation_failure_handler() noexcept {
  std::set_new_handler(&allocation_failed);
}

}  // namespace common
