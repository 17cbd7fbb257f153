#!/usr/bin/env python3
"""assemble-jars.py [--base JAR] [--out DIR] [--build DIR]

Puts the natives of every platform that has been built into one jar, and
each platform's into a jar of its own, under natives/<platform>/ as the
binding's loader expects them:

  linux-x86_64, linux-aarch64              build/portable-<arch>  (glibc 2.17+)
  linux-x86_64-musl, linux-aarch64-musl    build/musl-<arch>
  windows-x86_64                           build/windows-x86_64
  macos-x86_64, macos-aarch64              build/macos-<arch>

Each folder holds both libraries and, where that build made it, the binding's
JNI glue. ELF natives go in without their debug sections (llvm-strip
--strip-debug: zig's libc++ brings several MB); the symbol tables stay.
Mach-O natives go in as built: stripping would break arm64's signature.
--base names a jar (the binding's classes) whose entries every jar
starts from, minus its own natives/; without it the jars hold natives only.
A platform whose build is missing is left out, and said so. Entries are
sorted and dated 1980-01-01, so the same inputs give the same bytes.
Prints each jar's size.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import zipfile

PLATFORMS = [
    ("linux-x86_64", "portable-x86_64", "lib{}.so"),
    ("linux-aarch64", "portable-aarch64", "lib{}.so"),
    ("linux-x86_64-musl", "musl-x86_64", "lib{}.so"),
    ("linux-aarch64-musl", "musl-aarch64", "lib{}.so"),
    ("windows-x86_64", "windows-x86_64", "{}.dll"),
    ("macos-x86_64", "macos-x86_64", "lib{}.dylib"),
    ("macos-aarch64", "macos-aarch64", "lib{}.dylib"),
]
LIBRARIES = [("vellicor_ffi", "vellicor-ffi"), ("quorvane_ffi", "quorvane-ffi")]
GLUE = "vorn_natives_jni"
FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def find_file(root, name):
    for folder, _, files in os.walk(root):
        if name in files:
            return os.path.join(folder, name)
    return None


def platform_natives(build_root, platform, preset, pattern):
    build = os.path.join(build_root, preset)
    natives = {}
    for library, folder in LIBRARIES:
        path = os.path.join(build, folder, pattern.format(library))
        if not os.path.isfile(path):
            return None
        natives[f"natives/{platform}/{pattern.format(library)}"] = path
    glue = find_file(build, pattern.format(GLUE)) if os.path.isdir(build) else None
    if glue:
        natives[f"natives/{platform}/{pattern.format(GLUE)}"] = glue
    return natives


def native_bytes(path):
    if not path.endswith(".so"):
        with open(path, "rb") as f:
            return f.read()
    with tempfile.TemporaryDirectory() as scratch:
        stripped = os.path.join(scratch, os.path.basename(path))
        subprocess.run(["llvm-strip", "--strip-debug", "-o", stripped, path], check=True)
        with open(stripped, "rb") as f:
            return f.read()


def write_jar(path, base_entries, natives):
    entries = dict(base_entries)
    for name, source in natives.items():
        entries[name] = (native_bytes(source), 0o755)
    # The manifest first, as jar readers expect.
    names = sorted(entries, key=lambda n: (n != "META-INF/" and n != "META-INF/MANIFEST.MF", n))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
        for name in names:
            data, mode = entries[name]
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
            info.external_attr = ((0o40755 if name.endswith("/") else 0o100000 | mode) << 16)
            jar.writestr(info, data)
    return os.path.getsize(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", help="jar whose classes every jar starts from")
    parser.add_argument("--out", default="build/jars")
    parser.add_argument("--build", default="build")
    parser.add_argument("--name", default="vellicor-quorvane")
    args = parser.parse_args()

    base_entries = {}
    if args.base:
        with zipfile.ZipFile(args.base) as base:
            for info in base.infolist():
                if info.filename.startswith("natives/"):
                    continue
                base_entries[info.filename] = (base.read(info), 0o644)
    os.makedirs(args.out, exist_ok=True)

    everything = {}
    for platform, preset, pattern in PLATFORMS:
        natives = platform_natives(args.build, platform, preset, pattern)
        if natives is None:
            print(f"left out {platform}: no {os.path.join(args.build, preset)} libraries")
            continue
        everything.update(natives)
        jar = os.path.join(args.out, f"{args.name}-{platform}.jar")
        size = write_jar(jar, base_entries, natives)
        print(f"{size:>10} bytes  {jar}  ({len(natives)} natives)")
    if not everything:
        print("no platform built", file=sys.stderr)
        return 1
    jar = os.path.join(args.out, f"{args.name}.jar")
    size = write_jar(jar, base_entries, everything)
    print(f"{size:>10} bytes  {jar}  (all platforms, {len(everything)} natives)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
