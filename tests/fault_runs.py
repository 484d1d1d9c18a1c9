"""The runs that the DOS and page tests fail through the tests' plan of
failures, and what each must show: shared by tests/dos/dos_fault_test.py
and tests/web/web_fault_test.py, whose systems differ only in how a run is set
off, the reader's block, the errors' codes and texts, and the line end
of standard error."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "dos"))
from dos_test import run_report, say  # noqa: E402


def failed_runs(data, block, plans, causes, line_end):
    """Returns (name, plan, console, standard error, output) of a run on
    `data`, named A.TXT, with limit 5 whose second read, first write or
    the output's close fails: `plans` and `causes` give, for "read",
    "write" and "close", the system's plan and its text of the error."""
    whole, whole_output = run_report("A.TXT", data, "5")
    first_block, first_output = run_report("A.TXT", data[:block], "5")
    write_failed = say("Ошибка записи файла 1A.TXT !\n")
    end = line_end.encode()
    return [
        ("a failed second read", plans["read"], first_block + say("Ошибка чтения файла A.TXT !\n"),
         b"rowcap: A.TXT: " + causes["read"].encode() + end, first_output),
        ("a failed first write", plans["write"], whole + write_failed,
         b"rowcap: 1A.TXT: " + causes["write"].encode() + end, b""),
        # The input is closed first, then the output.
        ("a failed close of the output", plans["close"], whole + write_failed,
         b"rowcap: 1A.TXT: " + causes["close"].encode() + end, whole_output),
    ]


def judge(case, status_fault, console, errors, output):
    """Prints what of one run of `case` differs from what it must show, or
    that it is as it must be, and returns true for the latter;
    `status_fault` says what is wrong with its status, or is None."""
    name, _, want_console, want_errors, want_output = case
    faults = [] if status_fault is None else [status_fault]
    if console != want_console:
        faults.append("the console differs: %r" % (console or b"")[-200:])
    if errors != want_errors:
        faults.append("standard error holds %r, not %r" % (errors, want_errors))
    if output != want_output:
        faults.append("1A.TXT holds %s bytes, not %d" %
                      (None if output is None else len(output), len(want_output)))
    for fault in faults:
        print("FAILED: %s: %s" % (name, fault))
    if not faults:
        print("ok: %s" % name)
    return not faults


def summary(results):
    """Prints the count of runs that passed and failed; returns the exit
    status."""
    failures = results.count(False)
    print("%d passed, %d failed" % (len(results) - failures, failures))
    return 1 if failures else 0
