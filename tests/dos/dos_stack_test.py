#!/usr/bin/env python3
"""Measures how deep ROWCAP.COM's stack goes under DOSBox, on its deepest
paths, and requires that the stack it keeps free (__stack_reserve in the
linked program) is at least twice the deepest use. Each run goes through
the tests' own LOADER.COM in a block of exactly the memory the program
needs, so that a stack deeper than its reserve would run into the
buffers below it: the loader fills the reserve with a pattern before the
run and tells afterwards how far below the stack's top the pattern is
gone. The runs are the cases of the end-to-end table (every message, the
help, the failures and their causes on standard error) and long names,
and each must still be exact: status, console, files, and the memory
beside the block intact.

    tests/dos/dos_stack_test.py DOSBOX BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dos_memory_test import linked_value, needed_paragraphs  # noqa: E402
from dos_test import BANNER, Case, cases, open_failed, run_batch, run_report, say  # noqa: E402


def deep_cases():
    """Returns the cases that reach deepest beside the end-to-end table:
    names as long as the loader's command tail leaves, in a message, in
    a cause on standard error and in the output's name, and every control
    byte replaced, with its message."""
    folders = "DDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH"
    name = folders + "\\A.TXT"
    data = b"x" * 30 + b"\r\n" + bytes(range(32)) + b"\x7f\xff\r\n"
    console, output = run_report(name, data, "7", "S")
    controls = bytes(b for b in range(32) if b not in (10, 13, 26)) + b"end\r\n"
    c_controls, o_controls = run_report("A.TXT", controls, "3")
    missing = "NO\\" + "\\".join(["MISSING1"] * 8) + "\\L.TXT"
    parts = folders.split("\\")
    tree = ["\\".join(parts[:i]) for i in range(1, len(parts) + 1)]
    return [
        Case("a long name through folders", {name: data}, [name, "7", "S"], console, 0,
             {name: data, "1" + name: output}, folders=tree + ["1" + t for t in tree]),
        Case("a long name that is missing", {}, [missing, "5"], say(BANNER) + open_failed(missing), 1, {}),
        Case("a long name whose output folder is missing", {name: b"x\r\n"}, [name, "5"],
             say(BANNER) + open_failed("1" + name), 1, {name: b"x\r\n"}, folders=tree),
        Case("every control byte replaced", {"A.TXT": controls}, ["A.TXT", "3"], c_controls, 0,
             {"1A.TXT": o_controls}),
    ]


def main():
    dosbox, build = sys.argv[1], sys.argv[2]
    elf = os.path.join(build, "rowcap_dos.elf")
    need = needed_paragraphs(elf)
    reserve = linked_value(elf, "__stack_reserve")
    table = cases() + deep_cases()
    root = tempfile.mkdtemp(prefix="rowcap-dos-stack-")
    try:
        # Short names for the programs, so that the loader's own tail
        # leaves the longest tail to the program.
        shutil.copy(os.path.join(build, "ROWCAP.COM"), os.path.join(root, "R.COM"))
        shutil.copy(os.path.join(build, "LOADER.COM"), os.path.join(root, "L.COM"))
        lines = ["@echo off"]
        for number, case in enumerate(table, 1):
            folder = os.path.join(root, "C%02d" % number)
            os.mkdir(folder)
            for name in case.folders:
                os.mkdir(os.path.join(folder, name.replace("\\", os.sep)))
            for name, data in case.files.items():
                with open(os.path.join(folder, name.replace("\\", os.sep)), "wb") as f:
                    f.write(data)
            out = "\\O%02d" % number if case.redirect is None else case.redirect[1]
            append = "/APPEND " if case.redirect is not None and case.redirect[0] == ">>" else ""
            command = "\\L %s/STACK=%d %d %s \\E%02d \\R.COM %s" % (append, reserve, need, out, number,
                                                                    " ".join(case.args))
            if len(command) > 127:
                raise SystemExit("FAILED: the command of %r is longer than a DOS command tail" % case.name)
            lines += ["cd \\C%02d" % number, command.rstrip() + " > \\S%02d" % number, "cd \\"]
        try:
            ended = run_batch(dosbox, root, lines)
        except subprocess.TimeoutExpired:
            ended = False  # a run that never ends: the cases before it still tell
        if not ended:
            print("FAILED: the batch did not run to its end under DOSBox")
        failures = 0
        deepest = 0
        for number, case in enumerate(table, 1):
            folder = os.path.join(root, "C%02d" % number)
            faults = []

            def read(name):
                path = os.path.join(root, name)
                if not os.path.exists(path):
                    return b""
                with open(path, "rb") as f:
                    return f.read()
            if not os.path.exists(os.path.join(root, "S%02d" % number)):
                print("FAILED: %s; it did not end, or did not start" % case.name)
                failures += 1
                continue
            words = read("S%02d" % number).decode(errors="replace").split()
            used = int(words[-1]) if len(words) == 12 and words[-2] == "stack" and words[-1].isdigit() else None
            wanted = "status %d pattern OK mark OK size OK chain OK stack" % case.status
            if used is None or " ".join(words[:-1]) != wanted:
                faults.append("the loader saw %r" % " ".join(words))
            elif used < 64:
                faults.append("the stack's use of %d bytes is too little to be a measure: "
                              "the stack is not where the loader filled it" % used)
            else:
                deepest = max(deepest, used)
                if used >= reserve:
                    faults.append("the stack took the whole reserve of %d bytes, or more" % reserve)
                elif 2 * used > reserve:
                    faults.append("the stack went %d bytes deep: the reserve of %d bytes is less than twice that"
                                  % (used, reserve))
            if case.redirect is None and read("O%02d" % number) != case.console:
                faults.append("the console differs: %r" % read("O%02d" % number)[:200])
            found = set()
            for top, _, names in os.walk(folder):
                found |= {os.path.relpath(os.path.join(top, n), folder).replace(os.sep, "\\").upper() for n in names}
            expected_names = {n.upper() for n in case.files} | {n.upper() for n in case.after}
            if found != expected_names:
                faults.append("files %s, not %s" % (sorted(found), sorted(expected_names)))
            for name, data in case.after.items():
                if name.upper() in found and read(os.path.join("C%02d" % number, name.replace("\\", os.sep))) != data:
                    faults.append("%s differs" % name)
            print(("FAILED: " if faults else "ok: ") + case.name +
                  (" (%d bytes of stack)" % used if used is not None else "") +
                  ("; " + "; ".join(faults) if faults else ""))
            failures += bool(faults)
        print("the deepest stack: %d bytes of a reserve of %d" % (deepest, reserve))
        print("%d passed, %d failed" % (len(table) - failures, failures))
        return 1 if failures or not ended else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
