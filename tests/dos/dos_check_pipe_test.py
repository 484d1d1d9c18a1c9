#!/usr/bin/env python3
"""Runs ROWCAP.COM under DOSBox through the tests' LOADER.COM, which runs
it with standard output and standard error in files of their own, and
requires, byte for byte, a check's lines on standard error and its
status, and the filter: the text from standard input on standard output,
the report on standard error, as `ROWCAP - 80 < A.TXT > B.TXT` has them.
A batch file tells the statuses apart with IF ERRORLEVEL 2 as well.

    tests/dos_check_pipe_test.py DOSBOX BUILD_DIR
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dos_test import BANNER, run_batch, run_report, say  # noqa: E402


def main():
    dosbox, build = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="rowcap-dos-check-")
    long_text = b"abcdefg\r\nxy\r\n\tq\x07z\r\n"
    report, converted = run_report("-", long_text, "5")
    named_report = run_report("A.TXT", long_text, "5")[0]
    # name | command tail after ROWCAP.COM, input redirected from A.TXT |
    # status | standard output | standard error | files besides A.TXT
    cases = [
        ("a check that fails", "--check A.TXT 5", 2, named_report,
         b"A.TXT:1: line longer than 5\r\nA.TXT:3: line longer than 5\r\nA.TXT:3: control byte ^G\r\n", {}),
        ("a check at a length no line reaches", "--check A.TXT 80", 2, run_report("A.TXT", long_text, "80")[0],
         b"A.TXT:3: control byte ^G\r\n", {}),
        ("a filter", "- 5", 0, converted, report, {}),
        # On the report's own standard error, each line after the report
        # before it.
        ("a filter that checks", "--check - 5", 2, b"",
         report.replace(say("Перенос строки 1\n"), b"-:1: line longer than 5\r\n" + say("Перенос строки 1\n"), 1)
               .replace(say("Перенос строки 3\n"), b"-:3: line longer than 5\r\n" + say("Перенос строки 3\n"), 1)
               .replace(say("Замена в строке 3"), b"-:3: control byte ^G\r\n" + say("Замена в строке 3"), 1), {}),
        ("an unknown option", "--chek A.TXT 5", 1, say(BANNER), b"rowcap: --chek: no such option\r\n", {}),
        ("an option after the file", "A.TXT 5 --check", 0, named_report,
         b"rowcap: --check: options come before the file's name; it was not used\r\n",
         {"1A.TXT": run_report("A.TXT", long_text, "5")[1]}),
    ]
    try:
        for program in ("ROWCAP.COM", "LOADER.COM"):
            shutil.copy(os.path.join(build, program), os.path.join(root, program))
        lines = ["@echo off"]
        for number, (_, tail, _, _, _, _) in enumerate(cases, 1):
            folder = os.path.join(root, "C%d" % number)
            os.mkdir(folder)
            with open(os.path.join(folder, "A.TXT"), "wb") as f:
                f.write(long_text)
            lines += ["cd \\C%d" % number,
                      "\\LOADER.COM 4096 OUT.TXT ERR.TXT \\ROWCAP.COM %s < A.TXT > LOADER.TXT" % tail,
                      "cd \\"]
        # A batch file that tells the three statuses apart.
        os.mkdir(os.path.join(root, "B"))
        with open(os.path.join(root, "B", "LONG.TXT"), "wb") as f:
            f.write(long_text)
        with open(os.path.join(root, "B", "SHORT.TXT"), "wb") as f:
            f.write(b"ab\r\n")
        for name in ("LONG.TXT", "SHORT.TXT", "NO.TXT"):
            lines += ["cd \\B", "\\ROWCAP.COM --check %s 5 > NUL" % name,
                      "IF ERRORLEVEL 2 GOTO L%s" % name[0], "IF ERRORLEVEL 1 GOTO F%s" % name[0],
                      "ECHO %s PASSES>> \\B\\RESULT.TXT" % name, "GOTO E%s" % name[0],
                      ":L%s" % name[0], "ECHO %s HAS LINES TO FIX>> \\B\\RESULT.TXT" % name, "GOTO E%s" % name[0],
                      ":F%s" % name[0], "ECHO %s FAILED>> \\B\\RESULT.TXT" % name, ":E%s" % name[0], "cd \\"]
        if not run_batch(dosbox, root, lines):
            print("FAILED: the batch did not run to its end under DOSBox")
            return 1
        failures = 0
        for number, (name, _, status, out, err, made) in enumerate(cases, 1):
            folder = os.path.join(root, "C%d" % number)
            got = {}
            for part in ("LOADER.TXT", "OUT.TXT", "ERR.TXT"):
                with open(os.path.join(folder, part), "rb") as f:
                    got[part] = f.read()
            faults = []
            if not got["LOADER.TXT"].startswith(b"status %d " % status):
                faults.append("the loader says %r" % got["LOADER.TXT"].strip())
            if got["OUT.TXT"] != out:
                faults.append("standard output holds %r" % got["OUT.TXT"][:300])
            if got["ERR.TXT"] != err:
                faults.append("standard error holds %r" % got["ERR.TXT"][:300])
            files = sorted(os.listdir(folder))
            wanted = sorted(["A.TXT", "LOADER.TXT", "OUT.TXT", "ERR.TXT"] + list(made))
            if files != wanted:
                faults.append("the folder holds %s" % files)
            for made_name, data in made.items():
                with open(os.path.join(folder, made_name), "rb") as f:
                    if f.read() != data:
                        faults.append("%s differs" % made_name)
            with open(os.path.join(folder, "A.TXT"), "rb") as f:
                if f.read() != long_text:
                    faults.append("A.TXT was changed")
            print(("FAILED: " if faults else "ok: ") + name + ("; " + "; ".join(faults) if faults else ""))
            failures += bool(faults)
        with open(os.path.join(root, "B", "RESULT.TXT"), "rb") as f:
            result = f.read()
        wanted = b"LONG.TXT HAS LINES TO FIX\r\nSHORT.TXT PASSES\r\nNO.TXT FAILED\r\n"
        if result != wanted or sorted(os.listdir(os.path.join(root, "B"))) != ["LONG.TXT", "RESULT.TXT", "SHORT.TXT"]:
            print("FAILED: IF ERRORLEVEL 2 in a batch: %r" % result)
            failures += 1
        else:
            print("ok: IF ERRORLEVEL 2 in a batch tells a text to fix from one that passes and a failure")
        print("%d passed, %d failed" % (len(cases) + 1 - failures, failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
