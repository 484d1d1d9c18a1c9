#!/usr/bin/env python3
"""Runs FAULTS.COM, the DOS program with the tests' plan of failures,
under DOSBox through LOADER.COM, which gives it its standard output and
standard error in files and tells its status, and requires what a run
whose read, write or close fails with a DOS error shows: the whole
report of what was read, the failure's line on the console, its cause
on standard error, status 1, and the output as far as it was written.

    tests/dos_fault_test.py DOSBOX BUILD_DIR
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dos_test import dos, run_batch, run_report, say  # noqa: E402

BLOCK = 8 * 1024  # the DOS program's reader block
DATA = b"abc\n" * 3000  # more than one block


def cases():
    """(name, plan, console, standard error, output) of each run."""
    whole, whole_output = run_report("A.TXT", DATA, "5")
    first_block, first_output = run_report("A.TXT", DATA[:BLOCK], "5")
    write_failed = say("Ошибка записи файла 1A.TXT !\n")
    return [
        # 30: read fault, which no errno names.
        ("a failed second read", "read 2 30",
         first_block + say("Ошибка чтения файла A.TXT !\n"),
         b"rowcap: A.TXT: Input/output error\r\n", first_output),
        # 29: write fault, the disk's own.
        ("a failed first write", "write 1 29", whole + write_failed,
         b"rowcap: 1A.TXT: No space left on device\r\n", b""),
        # The input is closed first, then the output; 5: access denied.
        ("a failed close of the output", "close 2 5", whole + write_failed,
         b"rowcap: 1A.TXT: Permission denied\r\n", whole_output),
    ]


def main():
    dosbox, build = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="rowcap-dos-faults-")
    try:
        for program in ("FAULTS.COM", "LOADER.COM"):
            shutil.copy(os.path.join(build, program), os.path.join(root, program))
        table = cases()
        lines = ["@echo off"]
        for number, (_, plan, _, _, _) in enumerate(table, 1):
            folder = os.path.join(root, "C%02d" % number)
            os.mkdir(folder)
            with open(os.path.join(folder, "A.TXT"), "wb") as f:
                f.write(DATA)
            lines += ["cd \\C%02d" % number,
                      "\\LOADER.COM 4096 OUT.TXT ERR.TXT \\FAULTS.COM %s A.TXT 5 > LOADER.TXT" % plan,
                      "cd \\"]
        if not run_batch(dosbox, root, lines):
            print("FAILED: the batch did not run to its end under DOSBox")
            return 1
        failures = 0
        for number, (name, _, console, errors, output) in enumerate(table, 1):
            folder = os.path.join(root, "C%02d" % number)

            def read(file_name):
                path = os.path.join(folder, file_name)
                if not os.path.exists(path):
                    return None
                with open(path, "rb") as f:
                    return f.read()

            faults = []
            loaded = (read("LOADER.TXT") or b"").strip()
            if not loaded.startswith(b"status 1 "):
                faults.append("the loader says %r, not status 1" % loaded)
            if read("OUT.TXT") != console:
                faults.append("the console differs: %r" % (read("OUT.TXT") or b"")[-200:])
            if read("ERR.TXT") != errors:
                faults.append("standard error holds %r, not %r" % (read("ERR.TXT"), errors))
            got = read("1A.TXT")
            if got != output:
                faults.append("1A.TXT holds %s bytes, not %d" % (None if got is None else len(got), len(output)))
            if faults:
                failures += 1
                for fault in faults:
                    print("FAILED: %s: %s" % (name, fault))
            else:
                print("ok: %s" % name)
        print("%d passed, %d failed" % (len(table) - failures, failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
