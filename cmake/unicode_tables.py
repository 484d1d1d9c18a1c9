#!/usr/bin/env python3
"""Writes the filter's table of code point traits from the Unicode
Character Database: the grapheme cluster break property, whether a code
point is Extended_Pictographic, whether its East Asian Width is W or F,
and whether it is a Default_Ignorable_Code_Point, one byte per code
point, kept in two stages (blocks of code points that repeat are stored
once).

usage: unicode_tables.py UCD_FOLDER OUTPUT.cc
       unicode_tables.py --break-test GraphemeBreakTest.txt OUTPUT.inc

The second form writes the cases of the Annex's own test file as C++
string literals, a boundary as "/" and no boundary as "x", for the tests.
"""
import re
import sys
from pathlib import Path

# The break property's values, in the order of grapheme_kind
# (src/filter/unicode_traits.h).
KINDS = ["Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator", "Prepend",
         "SpacingMark", "L", "V", "T", "LV", "LVT"]
PICTOGRAPHIC = 0x10
WIDE = 0x20
IGNORABLE = 0x40
LAST = 0x10FFFF


def ranges(path, wanted=None):
    """Yields (first, last, value) for each data line of a UCD file."""
    for line in path.read_text(encoding="utf-8").splitlines():
        data = line.split("#", 1)[0].strip()
        if not data:
            continue
        fields = [field.strip() for field in data.split(";")]
        first, _, last = fields[0].partition("..")
        value = fields[1]
        if wanted is not None and value != wanted:
            continue
        yield int(first, 16), int(last or first, 16), value


def version_of(path):
    """Returns the version named in a UCD file's first line, as 15.0.0."""
    first = path.read_text(encoding="utf-8").splitlines()[0]
    found = re.search(r"-(\d+\.\d+\.\d+)\.txt", first)
    if not found:
        sys.exit(f"{path}: no version in its first line")
    return found.group(1)


def write_break_test(source, output):
    """Writes each case of GraphemeBreakTest.txt as a string literal."""
    lines = []
    for line in Path(source).read_text(encoding="utf-8").splitlines():
        data = line.split("#", 1)[0].strip()
        if data:
            lines.append('"' + data.replace("\u00f7", "/").replace("\u00d7", "x") + '",')
    Path(output).write_text("// Generated from " + Path(source).name + "; not to be edited.\n" +
                            "\n".join(lines) + "\n", encoding="utf-8")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--break-test":
        write_break_test(sys.argv[2], sys.argv[3])
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ucd = Path(sys.argv[1])
    files = {
        "break": ucd / "auxiliary" / "GraphemeBreakProperty.txt",
        "emoji": ucd / "emoji" / "emoji-data.txt",
        "width": ucd / "EastAsianWidth.txt",
        "core": ucd / "DerivedCoreProperties.txt",
    }
    for path in files.values():
        if not path.is_file():
            sys.exit(f"{path}: not found; the package unicode-data holds it")
    versions = {version_of(files[name]) for name in ("break", "width", "core")}
    if len(versions) != 1:
        sys.exit(f"the Unicode files are of different versions: {sorted(versions)}")
    version = versions.pop()

    traits = bytearray(LAST + 1)
    for first, last, value in ranges(files["break"]):
        kind = KINDS.index(value)
        for cp in range(first, last + 1):
            traits[cp] = traits[cp] & 0xF0 | kind
    for first, last, _ in ranges(files["emoji"], "Extended_Pictographic"):
        for cp in range(first, last + 1):
            traits[cp] |= PICTOGRAPHIC
    # Code points the file leaves out are N, but for the unassigned ones of
    # the blocks its header names, which are W.
    for first, last in ((0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF),
                        (0x20000, 0x2FFFD), (0x30000, 0x3FFFD)):
        for cp in range(first, last + 1):
            traits[cp] |= WIDE
    for first, last, value in ranges(files["width"]):
        for cp in range(first, last + 1):
            if value in ("W", "F"):
                traits[cp] |= WIDE
            else:
                traits[cp] &= ~WIDE & 0xFF
    for first, last, _ in ranges(files["core"], "Default_Ignorable_Code_Point"):
        for cp in range(first, last + 1):
            traits[cp] |= IGNORABLE

    # Blocks of 128 code points (unicode_block_shift in
    # src/filter/unicode_traits.h), the index one byte a block.
    shift = 7
    size = 1 << shift
    block_ids, index = {}, []
    for start in range(0, len(traits), size):
        block = bytes(traits[start:start + size])
        index.append(block_ids.setdefault(block, len(block_ids)))
    blocks = list(block_ids)
    if len(blocks) > 256:
        sys.exit(f"{len(blocks)} blocks of traits differ: more than a byte of index can name")
    total = len(index) + len(blocks) * size

    def rows(values, per_row):
        return ",\n".join("    " + ", ".join(str(v) for v in values[i:i + per_row])
                          for i in range(0, len(values), per_row))

    flat = [b for block in blocks for b in block]
    major, minor, _ = version.split(".")
    out = Path(sys.argv[2])
    out.write_text(f"""\
// Generated by cmake/unicode_tables.py from the Unicode Character
// Database {version}; not to be edited. {total} bytes: an index of
// {len(index)} blocks of {1 << shift} code points, and the {len(blocks)} blocks that differ.
#include "filter/unicode_traits.h"

#include <cstdint>

static_assert(unicode_block_shift == {shift}, "the table is made of blocks of {size} code points");

const char unicode_version[] = "{major}.{minor}";

const std::uint8_t unicode_block_index[{len(index)}] = {{
{rows(index, 24)}}};

const std::uint8_t unicode_block_traits[{len(flat)}] = {{
{rows(flat, 24)}}};
""", encoding="utf-8")


if __name__ == "__main__":
    main()
