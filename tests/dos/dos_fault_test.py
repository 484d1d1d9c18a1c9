#!/usr/bin/env python3
"""Runs FAULTS.COM, the DOS program with the tests' plan of failures,
under DOSBox through LOADER.COM, which gives it its standard output and
standard error in files and tells its status, and requires what a run
whose read, write or close fails with a DOS error shows: the whole
report of what was read, the failure's line on the console, its cause
on standard error, status 1, and the output as far as it was written.

    tests/dos/dos_fault_test.py DOSBOX BUILD_DIR
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from dos_test import run_batch  # noqa: E402
from fault_runs import failed_runs, judge, summary  # noqa: E402

BLOCK = 8 * 1024  # the DOS program's reader block
DATA = b"abc\n" * 3000  # more than one block


def cases():
    """(name, plan, console, standard error, output) of each run."""
    # 30: read fault, which no errno names; 29: write fault, the disk's
    # own; 5: access denied.
    return failed_runs(DATA, BLOCK, {"read": "read 2 30", "write": "write 1 29", "close": "close 2 5"},
                       {"read": "Input/output error", "write": "No space left on device",
                        "close": "Permission denied"}, "\r\n")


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
        results = []
        for number, case in enumerate(table, 1):
            folder = os.path.join(root, "C%02d" % number)

            def read(file_name):
                path = os.path.join(folder, file_name)
                if not os.path.exists(path):
                    return None
                with open(path, "rb") as f:
                    return f.read()

            loaded = (read("LOADER.TXT") or b"").strip()
            status_fault = None if loaded.startswith(b"status 1 ") else \
                "the loader says %r, not status 1" % loaded
            results.append(judge(case, status_fault, read("OUT.TXT"), read("ERR.TXT"), read("1A.TXT")))
        return summary(results)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
