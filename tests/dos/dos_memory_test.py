#!/usr/bin/env python3
"""Runs ROWCAP.COM under DOSBox in memory blocks of several sizes, each
just below a block of a known pattern, through the tests' own LOADER.COM,
and requires that the program never touches a byte past its block: the
pattern, its memory control block and the whole chain of them stay
intact. Where the block holds what the program needs (read from the
linked program, as the build's size check reads it), the run is exact
with status 0; where it does not, the program stops with status 1,
"rowcap: Not enough memory" on standard error, nothing on the console,
and no file made; where the block cannot even hold the program's file,
DOS refuses to load it and nothing runs at all.

A second table has the loader load the program without running it, as
a debugger does, and change its memory before starting it: the block
cut after loading, which leaves the PSP's word at offset 2 stale, with
the pattern just above the cut, and that word set below, at or just
above the program's own segment, or lower than the block's end. The
input there fills every buffer, so that memory the program took beyond
its block would be written.

    tests/dos/dos_memory_test.py DOSBOX BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dos_test import run_batch, run_report  # noqa: E402

PATTERN_PARAGRAPHS = 0x100  # LOADER.COM's pattern block
SAMPLE = b"abcdefg\r\n\tX\r\nq\aw\fz\r\n"
# More than the reader's and the writer's blocks hold, with tabs to widen it.
LARGE_SAMPLE = b"".join(b"line %d\tof text\r\n" % i for i in range(2000))
REFUSED = b"rowcap: Not enough memory\r\n"


def linked_value(elf, name):
    """Returns the value of the symbol `name` in the linked program."""
    symbols = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    found = re.search(r"([0-9a-f]+) \w %s$" % name, symbols, re.M)
    if found is None:
        raise SystemExit("FAILED: no %s in %s" % (name, elf))
    return int(found.group(1), 16)


def needed_paragraphs(elf):
    """Returns the paragraphs that the program needs from its PSP on: its
    code and data to __bss_end, and __memory_need behind them."""
    return (linked_value(elf, "__bss_end") + linked_value(elf, "__memory_need") + 15) // 16


def pushed_word_hits_neighbour(paragraphs):
    """Returns true when the word that DOSBox itself writes at FFFEh of
    the program's segment, whatever its block, lands in the pattern block
    or the control blocks around it: no program can keep those clean."""
    start = paragraphs * 16                     # the pattern's control block
    end = start + 16 + PATTERN_PARAGRAPHS * 16 + 16  # to the end of the next one
    return start <= 0xFFFE < end


def loaded_cases(need):
    """Returns (name, loader options, paragraphs, enough) for the runs of
    a program that DOS loaded without running it."""
    whole = 0x1000
    # A block to cut must leave room above the cut for the pattern block
    # and its control block: a whole segment leaves too little once the
    # program needs more than 0xEFF paragraphs.
    roomy = 0x1400
    if roomy - need - 1 < PATTERN_PARAGRAPHS:
        raise SystemExit("FAILED: a block of %d paragraphs leaves no room for the pattern above a cut to %d"
                         % (roomy, need))
    return [
        ("cut to what it needs, the word at offset 2 stale", "/SHRINK=%d" % need, roomy, True),
        ("cut to a paragraph less than it needs, the word stale", "/SHRINK=%d" % (need - 1), roomy, False),
        ("cut to 36 KiB, the word stale", "/SHRINK=%d" % 0x900, roomy, False),
        ("cut to 0xEE7 paragraphs, the word stale", "/SHRINK=%d" % 0xEE7, roomy, 0xEE7 >= need),
        ("the word at offset 2 is 0000h", "/TOP=0", whole, False),
        ("the word at offset 2 is 0100h", "/TOP=256", whole, False),
        ("the word is the program's own segment", "/TOP=+0", whole, False),
        ("the word is a paragraph below the program's segment", "/TOP=-1", whole, False),
        ("the word is a paragraph above the program's segment", "/TOP=+1", whole, False),
        ("the word ends the memory where the program's need does", "/TOP=+%d" % need, whole, True),
        ("the word ends the memory a paragraph short of the need", "/TOP=+%d" % (need - 1), whole, False),
        ("the word is FFFFh, the block what the program needs", "/TOP=65535", need, True),
        ("the word is FFFFh, the block a paragraph short", "/TOP=65535", need - 1, False),
    ]


def main():
    dosbox, build = sys.argv[1], sys.argv[2]
    need = needed_paragraphs(os.path.join(build, "rowcap_dos.elf"))
    sizes = [0x900, 0xA00, 0xB00, 0xB80, 0xC00, 0xD00, 0xE00, need - 16, need - 1, need, need + 1, 0x1000, 0x1400]
    skipped = [size for size in sizes if pushed_word_hits_neighbour(size)]
    # DOS itself refuses to load a program into a block that cannot hold
    # its file behind the PSP and the 256 bytes of stack DOS gives a .COM
    # above it: the program never runs there, and DOS says so to the
    # loader with its error 8 (not enough memory). None stands for that.
    file_paragraphs = (os.path.getsize(os.path.join(build, "ROWCAP.COM")) + 0x200 + 15) // 16
    sizes = [size for size in sizes if size not in skipped]
    runs = [("a block of %d bytes (%s)" % (size * 16, "too small for DOS to load the program's file"
                                          if size < file_paragraphs else "at least what the program needs"
                                          if size >= need else "less than what the program needs"),
             "", size, None if size < file_paragraphs else size >= need, SAMPLE) for size in sizes]
    runs += [("loaded, then " + name, options, paragraphs, enough, LARGE_SAMPLE)
             for name, options, paragraphs, enough in loaded_cases(need)]
    reports = {sample: run_report("A.TXT", sample, "5") for sample in (SAMPLE, LARGE_SAMPLE)}
    root = tempfile.mkdtemp(prefix="rowcap-dos-memory-")
    try:
        for program in ("ROWCAP.COM", "LOADER.COM"):
            shutil.copy(os.path.join(build, program), os.path.join(root, program))
        lines = ["@echo off"]
        for number, (_, options, size, _, sample) in enumerate(runs, 1):
            folder = os.path.join(root, "M%02d" % number)
            os.mkdir(folder)
            with open(os.path.join(folder, "A.TXT"), "wb") as f:
                f.write(sample)
            lines += ["cd \\M%02d" % number,
                      "\\LOADER.COM %s %d \\M%02d.OUT \\M%02d.ERR \\ROWCAP.COM A.TXT 5 > \\M%02d.TXT"
                      % (options, size, number, number, number),
                      "cd \\"]
        try:
            ended = run_batch(dosbox, root, lines)
        except subprocess.TimeoutExpired:
            ended = False  # a run that never ends: the runs before it still tell
        if not ended:
            print("FAILED: the batch did not run to its end under DOSBox")
        failures = 0
        for number, (name, _, size, enough, sample) in enumerate(runs, 1):
            console, output = reports[sample]
            faults = []

            def read(name):
                path = os.path.join(root, name)
                if not os.path.exists(path):
                    return None
                with open(path, "rb") as f:
                    return f.read()
            if read("M%02d.TXT" % number) is None:
                print("FAILED: %s; it did not end, or did not start" % name)
                failures += 1
                continue
            report = read("M%02d.TXT" % number).decode(errors="replace").strip()
            wanted = ("refused 8" if enough is None else
                      "status %d pattern OK mark OK size OK chain OK" % (0 if enough else 1))
            if report != wanted:
                faults.append("the loader saw %r, not %r" % (report, wanted))
            files = sorted(os.listdir(os.path.join(root, "M%02d" % number)))
            if enough:
                if read("M%02d.OUT" % number) != console:
                    faults.append("the console differs: %r" % (read("M%02d.OUT" % number) or b"")[:120])
                if read("M%02d.ERR" % number) != b"":
                    faults.append("standard error holds %r" % read("M%02d.ERR" % number))
                if files != ["1A.TXT", "A.TXT"] or read("M%02d/1A.TXT" % number) != output:
                    faults.append("the output differs, or the files are %s" % files)
            else:
                if read("M%02d.OUT" % number) != b"":
                    faults.append("the console holds %r" % (read("M%02d.OUT" % number) or b"")[:120])
                refusal = b"" if enough is None else REFUSED
                if read("M%02d.ERR" % number) != refusal:
                    faults.append("standard error holds %r, not %r" % (read("M%02d.ERR" % number), refusal))
                if files != ["A.TXT"]:
                    faults.append("files %s, not only A.TXT" % files)
            print(("FAILED: " if faults else "ok: ") + name + ("; " + "; ".join(faults) if faults else ""))
            failures += bool(faults)
        for size in skipped:
            print("skipped: a block of %d bytes, where DOSBox's own word at FFFEh lands beside it" % (size * 16))
        print("%d passed, %d failed" % (len(runs) - failures, failures))
        return 1 if failures or not ended else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
