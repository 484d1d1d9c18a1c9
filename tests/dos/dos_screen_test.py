#!/usr/bin/env python3
"""Runs ROWCAP.COM under DOSBox with its console on the screen, then has
the tests' own SCREEN.COM write the text of the screen to a file, and
requires the screen a person sees: control bytes of names and of replaced
characters in caret notation, and the standard-error line, with its
cause, on a line of its own. Through LOADER.COM, whose program runs with
standard error in a file, it also requires the bytes of that line: CR LF
at its end, as every DOS text has.

    tests/dos/dos_screen_test.py DOSBOX BUILD_DIR
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dos_test import BANNER, run_batch, run_report, say  # noqa: E402


def screen_line(text):
    """Returns a line of the screen as SCREEN.COM writes it: CP866, the
    blanks at its end left out, CR LF."""
    return text.encode("cp866").rstrip(b" ") + b"\r\n"


def main():
    dosbox, build = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="rowcap-dos-screen-")
    try:
        for program in ("ROWCAP.COM", "LOADER.COM", "SCREEN.COM"):
            shutil.copy(os.path.join(build, program), os.path.join(root, program))
        with open(os.path.join(root, "A.TXT"), "wb") as f:
            f.write(b"a\x1bb\ac\r\n")
        lines = [b"@echo off", b"cls",
                 b"ROWCAP.COM N\x1bO.TXT 5",
                 b"ROWCAP.COM A.TXT 0",
                 b"ROWCAP.COM A.TXT 3",
                 b"SCREEN.COM SCREEN.TXT",
                 b"LOADER.COM 4096 OUT.TXT ERR.TXT ROWCAP.COM NO.TXT 5 > LOADER.TXT",
                 b"LOADER.COM 4096 WOUT.TXT WERR.TXT ROWCAP.COM --width A.TXT 5 > WLOADER.TXT"]
        if not run_batch(dosbox, root, [line.decode("latin-1") for line in lines]):
            print("FAILED: the batch did not run to its end under DOSBox")
            return 1
        # The replaced bytes of A.TXT: ESC and BEL, on its first line.
        replaced = ["Замена в строке 1 символа ^[", "Перенос строки 1", "Замена в строке 1 символа ^G"]
        wanted = [BANNER.rstrip("\n"),
                  "Ошибка открытия файла N^[O.TXT !",
                  "rowcap: N^[O.TXT: No such file or directory",
                  BANNER.rstrip("\n"),
                  "Неверно задана длина строки !",
                  "rowcap: the line length 0 is 0 once taken modulo 65536",
                  BANNER.rstrip("\n"),
                  "Обработка файла A.TXT",
                  "Длина стоки =3"] + replaced + [
                  "",
                  "Сделано 1 переносов и 2 замен.",
                  "Максимальная длина строки 6 символов."]
        expected = b"".join(screen_line(text) for text in wanted)
        expected += screen_line("") * (25 - len(wanted))
        faults = []
        with open(os.path.join(root, "SCREEN.TXT"), "rb") as f:
            screen = f.read()
        if screen != expected:
            shown = screen.decode("cp866", errors="replace")
            faults.append("the screen differs:\n" + shown)
        else:
            print("ok: the screen shows carets for control bytes and each standard-error line on a line of its own")
        with open(os.path.join(root, "LOADER.TXT"), "rb") as f:
            loaded = f.read().strip()
        with open(os.path.join(root, "ERR.TXT"), "rb") as f:
            errors = f.read()
        with open(os.path.join(root, "OUT.TXT"), "rb") as f:
            console = f.read()
        error_line = b"rowcap: NO.TXT: No such file or directory\r\n"
        if not loaded.startswith(b"status 1 ") or errors != error_line or \
                console != say(BANNER) + say("Ошибка открытия файла NO.TXT !\n"):
            faults.append("standard error in a file holds %r (%r), not %r" % (errors, loaded, error_line))
        else:
            print("ok: standard error in a file gets the line with CR LF")
        # The program has no room for the Unicode tables: --width is
        # refused before any file is opened.
        with open(os.path.join(root, "WLOADER.TXT"), "rb") as f:
            loaded = f.read().strip()
        with open(os.path.join(root, "WERR.TXT"), "rb") as f:
            errors = f.read()
        with open(os.path.join(root, "WOUT.TXT"), "rb") as f:
            console = f.read()
        error_line = (b"rowcap: --width needs Unicode tables, which this program has no room for; "
                      b"--utf8 counts code points\r\n")
        if not loaded.startswith(b"status 1 ") or errors != error_line or console != say(BANNER):
            faults.append("--width: standard error holds %r (%r), not %r" % (errors, loaded, error_line))
        else:
            print("ok: --width is refused with its cause on standard error and status 1")
        for fault in faults:
            print("FAILED: " + fault)
        print("%d passed, %d failed" % (3 - len(faults), len(faults)))
        return 1 if faults else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
