#!/usr/bin/env python3
"""Generates case_tables.h, the lower-casing tables of the chat filter and the
boss catalogue, from the Unicode Character Database.

Inputs (Debian package unicode-data installs them in /usr/share/unicode):
  UnicodeData.txt            simple lower-case mappings (field 13)
  SpecialCasing.txt          unconditional full mappings (no condition field)
  DerivedCoreProperties.txt  Cased and Case_Ignorable, for Final_Sigma

Every code point gets a class number; a class is one distinct
(lower-case delta or multi-code-point mapping, Cased, Case_Ignorable) record.
Class numbers are stored in a two-stage table: stage 1, indexed by
code point >> SHIFT, names a block of stage 2; identical blocks are shared.
Code points at or above LIMIT all have class 0 (maps to itself, not cased,
not case-ignorable).

The Unicode version is pinned: the script reads only the files of UCD
UNICODE_VERSION, recognised by their SHA-256 digests (UnicodeData.txt names
no version of its own), and refuses any other. The tables record the version
(kUnicodeVersion). Moving to a new version means changing UNICODE_VERSION and
the digests here, regenerating, and running the lower-casing tests.

The output depends only on the input files, so running this again over the
same UCD reproduces the committed file byte for byte.

Usage: gen_case_tables.py [--ucd DIR] [--out FILE]
"""

import argparse
import os
import re
import sys

import hashlib

UNICODE_VERSION = "15.0.0"
UCD_SHA256 = {
    "UnicodeData.txt": "806e9aed65037197f1ec85e12be6e8cd870fc5608b4de0fffd990f689f376a73",
    "SpecialCasing.txt": "78b29c64b5840d25c11a9f31b665ee551b8a499eca6c70d770fcad7dd710f494",
    "DerivedCoreProperties.txt": "d367290bc0867e6b484c68370530bdd1a08b6b32404601b8c7accaf83e05628d",
}

MAX_CP = 0x10FFFF
SIGMA = 0x03A3


def parse_ranges(path, wanted):
    """Code point sets of the named properties in a UCD property file."""
    sets = {name: set() for name in wanted}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            if fields[1] not in sets:
                continue
            if ".." in fields[0]:
                lo, hi = (int(x, 16) for x in fields[0].split(".."))
            else:
                lo = hi = int(fields[0], 16)
            sets[fields[1]].update(range(lo, hi + 1))
    return sets


def parse_unicode_data(path):
    """Simple lower-case mappings: code point -> code point."""
    lower = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if fields[13]:
                lower[int(fields[0], 16)] = int(fields[13], 16)
    return lower


def parse_special_casing(path):
    """Unconditional full lower-case mappings: code point -> tuple."""
    full = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            # code; lower; title; upper; [conditions;]
            if len(fields) > 4 and fields[4]:
                continue  # language-specific or contextual (Final_Sigma)
            cp = int(fields[0], 16)
            full[cp] = tuple(int(x, 16) for x in fields[1].split())
    return full


def utf8_len(cp):
    return 1 if cp < 0x80 else 2 if cp < 0x800 else 3 if cp < 0x10000 else 4


def header_version(path, name):
    """The version in a UCD file's first line, e.g. '# SpecialCasing-15.0.0.txt'."""
    with open(path, encoding="utf-8") as f:
        m = re.search(re.escape(name) + r"-(\d+\.\d+\.\d+)\.txt", f.readline())
    return m.group(1) if m else None


def check_ucd(ucd):
    """Refuses input that is not the pinned UCD version."""
    for name, digest in UCD_SHA256.items():
        path = os.path.join(ucd, name)
        stem = name[:-len(".txt")]
        if stem != "UnicodeData":
            found = header_version(path, stem)
            if found != UNICODE_VERSION:
                sys.exit(f"{path}: Unicode {found}, but the tables are pinned to {UNICODE_VERSION}")
        with open(path, "rb") as f:
            actual = hashlib.sha256(f.read()).hexdigest()
        if actual != digest:
            sys.exit(f"{path}: not the Unicode {UNICODE_VERSION} file (SHA-256 {actual}); "
                     f"the tables are pinned to {UNICODE_VERSION}")
    return UNICODE_VERSION


def fmt_array(ctype, name, values, per_line):
    out = [f"inline constexpr {ctype} {name}[{len(values)}] = {{"]
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    out.append("};")
    return "\n".join(out)


def build(ucd):
    simple = parse_unicode_data(os.path.join(ucd, "UnicodeData.txt"))
    special = parse_special_casing(os.path.join(ucd, "SpecialCasing.txt"))
    props = parse_ranges(os.path.join(ucd, "DerivedCoreProperties.txt"),
                         ["Cased", "Case_Ignorable"])
    cased, ignorable = props["Cased"], props["Case_Ignorable"]

    # Multi-code-point mappings, each stored once in a flat array.
    multi_text = []
    multi_index = {}
    records = [(0, 0, 0, 0)]  # (kind, value, cased, ignorable); class 0 = identity
    record_index = {records[0]: 0}
    classes = [0] * (MAX_CP + 1)
    max_growth_num, max_growth_den = 1, 1  # output bytes / input bytes

    for cp in range(MAX_CP + 1):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        mapping = special.get(cp, (simple.get(cp, cp),))
        if len(mapping) == 1:
            rec = (0, mapping[0] - cp)
        else:
            if mapping not in multi_index:
                multi_index[mapping] = len(multi_text)
                multi_text.extend(mapping)
            # value packs offset * 4 + length (lengths are 2 or 3)
            assert len(mapping) <= 3
            rec = (1, multi_index[mapping] * 4 + len(mapping))
        rec = rec + (int(cp in cased), int(cp in ignorable))
        if rec not in record_index:
            record_index[rec] = len(records)
            records.append(rec)
        classes[cp] = record_index[rec]
        out_len = sum(utf8_len(c) for c in mapping)
        in_len = utf8_len(cp)
        if out_len * max_growth_den > max_growth_num * in_len:
            max_growth_num, max_growth_den = out_len, in_len
        assert out_len > 0

    assert len(records) <= 256, "class numbers must fit one byte"
    assert classes[SIGMA] != 0

    last = max(cp for cp in range(MAX_CP + 1) if classes[cp] != 0)

    best = None
    for shift in range(4, 11):
        block = 1 << shift
        limit = (last // block + 1) * block
        blocks, stage1, stage2 = {}, [], []
        for start in range(0, limit, block):
            key = tuple(classes[start:start + block])
            if key not in blocks:
                blocks[key] = len(blocks)
                stage2.extend(key)
            stage1.append(blocks[key])
        width = 1 if len(blocks) <= 256 else 2
        size = len(stage1) * width + len(stage2)
        if best is None or size < best[0]:
            best = (size, shift, limit, width, stage1, stage2)
    size, shift, limit, width, stage1, stage2 = best

    return {
        "records": records, "multi": multi_text, "shift": shift, "limit": limit,
        "stage1": stage1, "stage2": stage2, "stage1_type": "std::uint8_t" if width == 1 else "std::uint16_t",
        "growth": (max_growth_num, max_growth_den), "size": size,
    }


def render(t, version):
    kinds = [r[0] for r in t["records"]]
    values = [r[1] for r in t["records"]]
    flags = [r[2] | (r[3] << 1) for r in t["records"]]
    lines = [
        "// Generated by gen_case_tables.py from the Unicode Character Database",
        f"// {version}. Do not edit: change the script and run it again.",
        "//",
        "// class_of(cp) = kStage2[(kStage1[cp >> kShift] << kShift) + (cp & mask)]",
        "// for cp < kLimit, else 0. kClassKind[c] is 0 for a single-code-point",
        "// mapping (cp + kClassValue[c]) and 1 for a mapping to several code points",
        "// (kMultiMapping[kClassValue[c] / 4], kClassValue[c] % 4 of them).",
        "// kClassFlags[c]: bit 0 Cased, bit 1 Case_Ignorable.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace quorvane::case_tables {",
        "",
        f'inline constexpr char kUnicodeVersion[] = "{version}";',
        f"inline constexpr unsigned kShift = {t['shift']};",
        f"inline constexpr std::uint32_t kLimit = 0x{t['limit']:X};",
        "// Largest ratio of lower-cased bytes to original bytes over one code point.",
        f"inline constexpr unsigned kMaxGrowthNum = {t['growth'][0]};",
        f"inline constexpr unsigned kMaxGrowthDen = {t['growth'][1]};",
        "",
        fmt_array("std::uint8_t", "kClassKind", kinds, 32),
        fmt_array("std::int32_t", "kClassValue", values, 12),
        fmt_array("std::uint8_t", "kClassFlags", flags, 32),
        fmt_array("char32_t", "kMultiMapping", t["multi"], 12),
        fmt_array(t["stage1_type"], "kStage1", t["stage1"], 24),
        fmt_array("std::uint8_t", "kStage2", t["stage2"], 32),
        "",
        "}  // namespace quorvane::case_tables",
        "",
    ]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--ucd", default="/usr/share/unicode")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "case_tables.h"))
    args = ap.parse_args()
    version = check_ucd(args.ucd)
    tables = build(args.ucd)
    text = render(tables, version)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print(f"{args.out}: Unicode {version}, {len(tables['records'])} classes, "
          f"shift {tables['shift']}, limit 0x{tables['limit']:X}, {tables['size']} table bytes",
          file=sys.stderr)


if __name__ == "__main__":
    main()
