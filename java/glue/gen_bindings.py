#!/usr/bin/env python3
"""Generates the Java binding's native layer from the declarations it serves.

Inputs, the only place where an export is declared:
  - the two public C headers (every `<LIB>_API` function, and the structs
    they return or fill);
  - the Java JNI classes (VornNativeEngine, NativeEngineBridge): their
    `public static native` methods, with the symbol each one is exported
    under (given on the command line, as the build mangles them).

Outputs:
  - <java-out>/io/vorn/natives/VellicorNative.java, QuorvaneNative.java,
    EngineJniNative.java: one `static native` method per export, named as
    the C function (or <class>_<method> for the JNI methods);
  - <java-out>/io/vorn/natives/GeneratedBuild.java: the build id;
  - <glue-out>/glue_generated.inc: the function-pointer table, its dlsym
    list, one JNI function per export and the RegisterNatives tables;
  - <glue-out>/glue_build_id.h: the same build id.

How a C parameter crosses is decided by its type, and for strings by its
name (STRING_POLICY): adding an export whose string parameter has a new name
fails here until that name is given a policy.
"""
import argparse
import hashlib
import os
import re
import sys

# What a `const char *` parameter means, by name.
#   stored:  kept by the library (keys, data): an unpaired surrogate or a
#            U+0000 throws IllegalArgumentException, so two strings never
#            become one key and nothing comes back altered.
#   shown:   only checked or shown: an unpaired surrogate becomes U+FFFD; a
#            U+0000 throws IllegalArgumentException.
#   checked: chat text: an unpaired surrogate becomes U+FFFD and a U+0000 a
#            space, so neither can hide a word nor fail the call.
#   bytes:   a file name: a byte[] already encoded by Java, passed unchanged.
STRING_POLICY = {
    "world": "stored",
    "id": "stored",
    "data": "stored",
    "path": "bytes",
    "message": "checked",
    "boss_id": "shown",
    "player_name": "shown",
}

# String results that come from a small set and repeat, by export: the glue
# hands back the Java string it made the first time (returned_string_cache.h)
# instead of building a new one on every call.
CACHED_RESULTS = {
    "vellicor_get_block_id",         # a few hundred kinds of block
    "quorvane_chat_filter_inspect",  # one of four words
}

# C scalar types: (JNI type, Java type, descriptor).
SCALARS = {
    "int32_t": ("jint", "int", "I"),
    "int": ("jint", "int", "I"),
    "uint32_t": ("jint", "int", "I"),
    "uint8_t": ("jint", "int", "I"),
    "int64_t": ("jlong", "long", "J"),
    "uint64_t": ("jlong", "long", "J"),
    "double": ("jdouble", "double", "D"),
}

JAVA_TYPES = {
    "int": ("jint", "I"),
    "long": ("jlong", "J"),
    "double": ("jdouble", "D"),
    "boolean": ("jboolean", "Z"),
    "int[]": ("jintArray", "[I"),
}


def fail(message):
    sys.exit("gen_bindings.py: " + message)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


class Param:
    def __init__(self, text, function):
        text = " ".join(text.replace("*", " * ").split())
        m = re.fullmatch(r"(const )?([A-Za-z_][A-Za-z0-9_]*) (\* )?([A-Za-z_][A-Za-z0-9_]*)", text)
        if not m:
            fail(f"{function}: cannot read parameter '{text}'")
        self.const = bool(m.group(1))
        self.type = m.group(2)
        self.pointer = bool(m.group(3))
        self.name = m.group(4)


class Export:
    def __init__(self, library, ret, name, params, structs):
        self.library = library
        self.name = name
        self.ret_pointer = ret.endswith("*")
        self.ret = ret.rstrip("* ").strip()
        self.params = [] if params.strip() in ("", "void") else [Param(p, name) for p in params.split(",")]
        self.structs = structs


def parse_header(path, library):
    text = strip_comments(open(path, encoding="utf-8").read())
    structs = {}
    for m in re.finditer(r"typedef struct (\w+) \{(.*?)\} (\w+);", text, flags=re.S):
        fields = []
        for decl in m.group(2).split(";"):
            decl = " ".join(decl.split())
            if not decl:
                continue
            fm = re.fullmatch(r"(\w+) (\w+)", decl)
            if not fm or fm.group(1) not in SCALARS or SCALARS[fm.group(1)][0] != "jlong":
                fail(f"{path}: struct {m.group(3)}: field '{decl}' is not a 64-bit integer")
            fields.append(fm.group(2))
        structs[m.group(3)] = fields
    macro = library.upper() + "_API"
    exports = []
    for m in re.finditer(macro + r"\s+([^;(]*?)\s*\b(\w+)\s*\(([^)]*)\)\s*" + library.upper() + "_NOEXCEPT\s*;",
                         text):
        exports.append(Export(library, " ".join(m.group(1).split()), m.group(2), m.group(3), structs))
    if not exports:
        fail(f"{path}: no {macro} function found")
    return exports, structs


class Binding:
    """How one export crosses: Java parameters, glue code."""

    def __init__(self, export):
        self.export = export
        self.java_params = []   # (java type, name) of the method the binding calls
        self.native_params = []  # (java type, name) of its native method, lengths added
        self.jni_params = []    # (jni type, name)
        self.descriptor = ""
        self.prelude = []       # glue statements before the call
        self.args = []          # C call arguments
        self.outs = []          # (c type, local name) written into long[] out
        self.out_struct = None  # struct type filled through a pointer
        self.skip = False
        self.build()

    def add(self, java, jni, desc, name):
        self.java_params.append((java, name))
        self.native_params.append((java, name))
        self.jni_params.append((jni, name))
        self.descriptor += desc

    def build(self):
        e = self.export
        if e.name.endswith("_free_string"):
            self.skip = True  # the glue releases every string it receives
            return
        params = list(e.params)
        i = 0
        while i < len(params):
            p = params[i]
            if p.pointer and p.type == "char" and p.const:
                policy = STRING_POLICY.get(p.name)
                if policy is None:
                    fail(f"{e.name}: string parameter '{p.name}' has no policy in STRING_POLICY")
                if policy == "bytes":
                    self.add("byte[]", "jbyteArray", "[B", p.name)
                    self.prelude.append(f"const ByteArg arg_{p.name}(env, {p.name}, \"{p.name}\");")
                else:
                    self.add("String", "jstring", "Ljava/lang/String;", p.name)
                    # The char count travels with the string: one JNI call
                    # (GetStringLength) fewer per string.
                    self.jni_params.append(("jint", f"{p.name}_length"))
                    self.native_params.append(("int", f"{p.name}_length"))
                    self.descriptor += "I"
                    self.prelude.append(
                        f"const StringArg arg_{p.name}(env, {p.name}, {p.name}_length, "
                        f"StringPolicy::k{policy.capitalize()}, \"{p.name}\");")
                self.prelude.append(f"if (!arg_{p.name}.ok()) return {self.failure_value()};")
                self.args.append(f"arg_{p.name}.c_str()")
            elif p.pointer and p.const and p.type == "int32_t" and i + 1 < len(params) \
                    and params[i + 1].type == "size_t" and not params[i + 1].pointer:
                self.add("int[]", "jintArray", "[I", p.name)
                self.jni_params.append(("jint", f"{p.name}_length"))
                self.native_params.append(("int", f"{p.name}_length"))
                self.descriptor += "I"
                self.prelude.append(f"const IntArrayArg arg_{p.name}(env, {p.name}, {p.name}_length);")
                self.prelude.append(f"if (!arg_{p.name}.ok()) return {self.failure_value()};")
                self.args.append(f"arg_{p.name}.data()")
                self.args.append(f"arg_{p.name}.size()")
                i += 1
            elif p.pointer and not p.const and p.type in e.structs:
                self.out_struct = p.type
                self.prelude.append(f"{p.type} out_struct{{}};")
                self.args.append("&out_struct")
            elif p.pointer and not p.const and p.type in SCALARS:
                local = f"out_{p.name}"
                self.outs.append((p.type, local))
                self.prelude.append(f"{p.type} {local} = 0;")
                self.args.append(f"&{local}")
            elif not p.pointer and p.type in SCALARS:
                jni, java, desc = SCALARS[p.type]
                self.add(java, jni, desc, p.name)
                self.args.append(f"static_cast<{p.type}>({p.name})")
            else:
                fail(f"{e.name}: no mapping for parameter {p.type} {'*' if p.pointer else ''}{p.name}")
            i += 1
        ret_struct = (not e.ret_pointer) and e.ret in e.structs
        if ret_struct:
            if self.out_struct or self.outs:
                fail(f"{e.name}: a struct result and out-pointers together")
            self.out_struct = e.ret
        if self.out_struct and self.outs:
            fail(f"{e.name}: a struct and scalar out-pointers together")
        if self.out_struct or self.outs:
            self.add("long[]", "jlongArray", "[J", "out")
        if e.ret_pointer:
            if e.ret != "char":
                fail(f"{e.name}: returns {e.ret} *")
            self.jret, self.java_ret, self.ret_desc = "jstring", "String", "Ljava/lang/String;"
        elif ret_struct or e.ret == "void":
            self.jret, self.java_ret, self.ret_desc = "void", "void", "V"
        elif e.ret in SCALARS:
            self.jret, self.java_ret, self.ret_desc = SCALARS[e.ret]
        else:
            fail(f"{e.name}: no mapping for result type {e.ret}")
        self.ret_struct = ret_struct
        self.descriptor = "(" + self.descriptor + ")" + self.ret_desc

    def failure_value(self):
        e = self.export
        if e.ret_pointer:
            return "nullptr"
        if e.ret == "void" or e.ret in e.structs:
            return ""
        return "0"

    def out_count(self):
        if self.out_struct:
            return len(self.export.structs[self.out_struct])
        return len(self.outs)

    def glue_function(self, table):
        e = self.export
        params = ", ".join(["JNIEnv* env", "jclass"] + [f"{t} {n}" for t, n in self.jni_params])
        lines = [f"{self.jret} JNICALL glue_{e.name}({params}) noexcept {{"]
        if not any(a.startswith("arg_") for a in self.args) and not self.outs and not self.out_struct \
                and not e.ret_pointer:
            lines.insert(1, "  (void)env;")
        lines += ["  " + s for s in self.prelude]
        call = f"{table}.{e.name}({', '.join(self.args)})"
        if self.ret_struct:
            lines.append(f"  const {e.ret} out_struct = {call};")
        elif e.ret_pointer:
            lines.append(f"  char* const result = {call};")
            cache = f", cache_{e.name}" if e.name in CACHED_RESULTS else ""
            if cache:
                lines.insert(0, f"ReturnedStringCache cache_{e.name};\n")
            lines.append(f"  return take_string(env, result, {table}.{e.library}_free_string{cache});")
        elif e.ret == "void":
            lines.append(f"  {call};")
        else:
            lines.append(f"  const auto result = {call};")
        if self.out_struct or self.outs:
            if self.out_struct:
                values = [f"static_cast<jlong>(out_struct.{f})" for f in e.structs[self.out_struct]]
            else:
                values = [f"static_cast<jlong>({local})" for _, local in self.outs]
            if self.outs:
                lines.append("  if (result != 0) {")
                indent = "    "
            else:
                indent = "  "
            lines.append(f"{indent}const jlong values[{len(values)}] = {{{', '.join(values)}}};")
            lines.append(f"{indent}store_longs(env, out, values, {len(values)});")
            if self.outs:
                lines.append("  }")
        if not e.ret_pointer and e.ret != "void" and not self.ret_struct:
            lines.append(f"  return static_cast<{self.jret}>(result);")
        lines.append("}")
        return "\n".join(lines)


def java_class(name, doc, methods):
    out = ["// Generated by java/glue/gen_bindings.py from the native declarations. Do not edit.",
           "package io.vorn.natives;", "", "/**", f" * {doc}", " */",
           f"final class {name} {{", f"    private {name}() {{}}", ""]
    for m in methods:
        out.append(m)
    out.append("}")
    return "\n".join(out) + "\n"


def parse_java_natives(path):
    text = strip_comments(open(path, encoding="utf-8").read())
    cls = re.search(r"class (\w+)", text).group(1)
    methods = []
    for m in re.finditer(r"public static native ([\w\[\]]+) (\w+)\(([^)]*)\);", " ".join(text.split())):
        params = []
        for p in filter(None, (x.strip() for x in m.group(3).split(","))):
            t, n = p.rsplit(" ", 1)
            if t not in JAVA_TYPES:
                fail(f"{path}: {m.group(2)}: no mapping for {t}")
            params.append((t, n))
        if m.group(1) not in JAVA_TYPES:
            fail(f"{path}: {m.group(2)}: no mapping for result {m.group(1)}")
        methods.append((cls, m.group(1), m.group(2), params))
    return methods


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path) and open(path, encoding="utf-8").read() == text:
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vellicor-header", required=True)
    ap.add_argument("--quorvane-header", required=True)
    ap.add_argument("--jni-class", action="append", default=[], help="Java source of a JNI class")
    ap.add_argument("--jni-symbol", action="append", default=[], help="Class.method=exported symbol")
    ap.add_argument("--id-input", action="append", default=[], help="further file the build id covers")
    ap.add_argument("--version", required=True)
    ap.add_argument("--java-out", required=True)
    ap.add_argument("--glue-out", required=True)
    args = ap.parse_args()

    digest = hashlib.sha256(args.version.encode())
    inputs = [args.vellicor_header, args.quorvane_header, __file__] + args.jni_class + sorted(args.id_input)
    for f in inputs:
        digest.update(os.path.basename(f).encode() + b"\0" + open(f, "rb").read())
    for s in sorted(args.jni_symbol):
        digest.update(s.encode())
    build_id = args.version + "-" + digest.hexdigest()[:16]

    symbols = dict(s.split("=", 1) for s in args.jni_symbol)
    glue = ["// Generated by java/glue/gen_bindings.py from the native declarations. Do not edit.",
            "// Included once, by glue_exports.cpp, after glue_args.h and the two public headers.", ""]
    java_files = {}
    registrations = []
    for library, header, cls in (("vellicor", args.vellicor_header, "VellicorNative"),
                                 ("quorvane", args.quorvane_header, "QuorvaneNative")):
        exports, _ = parse_header(header, library)
        names = [e.name for e in exports]
        unknown = sorted(n for n in CACHED_RESULTS if n.startswith(library + "_") and n not in names)
        if unknown:
            fail(f"{header}: CACHED_RESULTS names no export {', '.join(unknown)}")
        if f"{library}_free_string" not in names:
            fail(f"{header}: no {library}_free_string")
        glue.append(f"struct {library.capitalize()}Table {{")
        for e in exports:
            glue.append(f"  decltype(&::{e.name}) {e.name};")
        glue.append("};")
        glue.append(f"{library.capitalize()}Table {library}_table;")
        glue.append("")
        glue.append(f"// Every export of the library, or the name of the first one it lacks.")
        glue.append(f"const char* resolve_{library}_table(void* library) noexcept {{")
        glue.append(f"  {library.capitalize()}Table t{{}};")
        for e in exports:
            glue.append(f"  t.{e.name} = reinterpret_cast<decltype(t.{e.name})>(find_symbol(library, \"{e.name}\"));")
            glue.append(f"  if (t.{e.name} == nullptr) return \"{e.name}\";")
        glue.append(f"  {library}_table = t;")
        glue.append("  return nullptr;")
        glue.append("}")
        glue.append("")
        methods = []
        table_entries = []
        for e in exports:
            b = Binding(e)
            if b.skip:
                continue
            glue.append(b.glue_function(f"{library}_table"))
            glue.append("")
            jparams = ", ".join(f"{t} {n}" for t, n in b.java_params)
            note = ""
            if b.out_count():
                what = b.out_struct or ", ".join(local[4:] for _, local in b.outs)
                note = f"    /** out: at least {b.out_count()} elements, receiving {what}"
                note += " when the call returns nonzero. */\n" if b.outs else ". */\n"
            if b.native_params == b.java_params:
                methods.append(f"{note}    static native {b.java_ret} {e.name}({jparams});\n")
            else:
                java_types = dict((n, t) for t, n in b.java_params)
                call_args = ", ".join(
                    (f"{n[:-7]} == null ? 0 : {n[:-7]}.length" + ("" if java_types[n[:-7]] == "int[]" else "()"))
                    if n.endswith("_length") else n
                    for _, n in b.native_params)
                nparams = ", ".join(f"{t} {n}" for t, n in b.native_params)
                ret = "" if b.java_ret == "void" else "return "
                methods.append(f"{note}    static {b.java_ret} {e.name}({jparams}) {{\n"
                               f"        {ret}{e.name}0({call_args});\n    }}\n\n"
                               f"    private static native {b.java_ret} {e.name}0({nparams});\n")
            native_name = e.name if b.native_params == b.java_params else e.name + "0"
            table_entries.append(f"    {{const_cast<char*>(\"{native_name}\"), const_cast<char*>(\"{b.descriptor}\"), "
                                 f"reinterpret_cast<void*>(&glue_{e.name})}},")
        glue.append(f"const JNINativeMethod k{cls}Methods[] = {{")
        glue += table_entries
        glue.append("};")
        glue.append("")
        registrations.append((cls, f"k{cls}Methods"))
        java_files[cls] = java_class(
            cls, f"The exports of lib{library}_ffi, bound by the JNI glue ({os.path.basename(header)}).", methods)

    # JNI methods of the library's own Java classes, reached through the glue
    # so that any class loader may call them.
    jni_methods = []
    for path in args.jni_class:
        jni_methods += parse_java_natives(path)
    glue.append("struct EngineJniTable {")
    for cls, ret, name, params in jni_methods:
        jparams = ", ".join(["JNIEnv*", "jclass"] + [JAVA_TYPES[t][0] for t, _ in params])
        glue.append(f"  {JAVA_TYPES[ret][0]}(JNICALL* {cls}_{name})({jparams}) noexcept;")
    glue.append("};")
    glue.append("EngineJniTable engine_jni_table;")
    glue.append("")
    glue.append("// The JNI methods libvellicor_ffi exports, or the name of the first one it lacks.")
    glue.append("const char* resolve_engine_jni_table(void* library) noexcept {")
    glue.append("  EngineJniTable t{};")
    for cls, ret, name, params in jni_methods:
        key = f"{cls}.{name}"
        if key not in symbols:
            fail(f"no --jni-symbol for {key}")
        glue.append(f"  t.{cls}_{name} = reinterpret_cast<decltype(t.{cls}_{name})>("
                    f"find_symbol(library, \"{symbols[key]}\"));")
        glue.append(f"  if (t.{cls}_{name} == nullptr) return \"{symbols[key]}\";")
    glue.append("  engine_jni_table = t;")
    glue.append("  return nullptr;")
    glue.append("}")
    glue.append("")
    methods, entries = [], []
    for cls, ret, name, params in jni_methods:
        jname = f"{cls}_{name}"
        cparams = ", ".join(["JNIEnv* env", "jclass self"] + [f"{JAVA_TYPES[t][0]} {n}" for t, n in params])
        call = ", ".join(["env", "self"] + [n for _, n in params])
        glue.append(f"{JAVA_TYPES[ret][0]} JNICALL glue_{jname}({cparams}) noexcept {{")
        glue.append(f"  return engine_jni_table.{jname}({call});")
        glue.append("}")
        desc = "(" + "".join(JAVA_TYPES[t][1] for t, _ in params) + ")" + JAVA_TYPES[ret][1]
        methods.append(f"    static native {ret} {jname}({', '.join(f'{t} {n}' for t, n in params)});\n")
        entries.append(f"    {{const_cast<char*>(\"{jname}\"), const_cast<char*>(\"{desc}\"), "
                       f"reinterpret_cast<void*>(&glue_{jname})}},")
    glue.append("const JNINativeMethod kEngineJniNativeMethods[] = {")
    glue += entries
    glue.append("};")
    glue.append("")
    registrations.append(("EngineJniNative", "kEngineJniNativeMethods"))
    java_files["EngineJniNative"] = java_class(
        "EngineJniNative", "The JNI methods of libvellicor_ffi's own classes, reached through the JNI glue.",
        methods)

    glue.append("struct GeneratedClass {")
    glue.append("  const char* simple_name;")
    glue.append("  const JNINativeMethod* methods;")
    glue.append("  jint count;")
    glue.append("};")
    glue.append("const GeneratedClass kGeneratedClasses[] = {")
    for cls, table in registrations:
        glue.append(f"    {{\"{cls}\", {table}, static_cast<jint>(sizeof({table}) / sizeof({table}[0]))}},")
    glue.append("};")

    java_files["GeneratedBuild"] = (
        "// Generated by java/glue/gen_bindings.py. Do not edit.\n"
        "package io.vorn.natives;\n\n"
        "/** The build of the native declarations these classes were generated from. */\n"
        "final class GeneratedBuild {\n"
        "    private GeneratedBuild() {}\n\n"
        "    /** Also compiled into the JNI glue, which must report the same. */\n"
        f"    static final String ID = \"{build_id}\";\n"
        "}\n")
    for cls, text in java_files.items():
        write_if_changed(os.path.join(args.java_out, "io", "vorn", "natives", cls + ".java"), text)
    write_if_changed(os.path.join(args.glue_out, "glue_generated.inc"), "\n".join(glue) + "\n")
    write_if_changed(os.path.join(args.glue_out, "glue_build_id.h"),
                     "// Generated by java/glue/gen_bindings.py. Do not edit.\n#pragma once\n"
                     f"#define VORN_GLUE_BUILD_ID \"{build_id}\"\n")


if __name__ == "__main__":
    main()
