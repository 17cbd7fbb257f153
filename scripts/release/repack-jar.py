#!/usr/bin/env python3
"""repack-jar.py <in.jar> <out.jar> <epoch> [entry=file ...]

Rewrites a jar so that the same contents always give the same bytes:
entries sorted by name (META-INF/MANIFEST.MF first, as the jar tool puts it
and as java.util.jar.JarInputStream expects), every time stamp set to
<epoch> (SOURCE_DATE_EPOCH, clamped to 1980, the first date a zip can
hold), fixed permissions, deflate at one level, no extra fields. Each
entry=file argument replaces the named entry's contents with that file (the
release puts its stripped libraries into the jar this way); an entry that
the jar lacks is an error.
"""
import sys
import time
import zipfile


def main() -> int:
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, target, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    replacements = {}
    for arg in sys.argv[4:]:
        name, _, path = arg.partition("=")
        with open(path, "rb") as f:
            replacements[name] = f.read()

    stamp = time.gmtime(max(epoch, 315532800))[:6]  # 1980-01-01T00:00:00Z
    with zipfile.ZipFile(source) as jar:
        entries = {info.filename: jar.read(info) for info in jar.infolist()}
    missing = sorted(set(replacements) - set(entries))
    if missing:
        print(f"repack-jar.py: {source} has no entry {', '.join(missing)}", file=sys.stderr)
        return 1
    entries.update(replacements)

    def order(name: str):
        return (name != "META-INF/", name != "META-INF/MANIFEST.MF", name)

    with zipfile.ZipFile(target, "w") as out:
        for name in sorted(entries, key=order):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            if name.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
                info.compress_type = zipfile.ZIP_STORED
            else:
                mode = 0o755 if name.endswith((".so", ".dll", ".dylib")) else 0o644
                info.external_attr = (0o100000 | mode) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
            out.writestr(info, entries[name], compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
