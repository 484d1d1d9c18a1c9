#!/usr/bin/env python3
"""Runs ROWCAP.COM under DOSBox on a table of cases, in one DOSBox session,
and checks on the host, byte for byte, the console, the files left and
the exit status against the program's rules, kept here as a model of
their own: CP866 texts with CR LF, the break rule, tabs, replacements,
CR bytes dropped and Ctrl-Z ending the data. Given the program built for
the host as well, it runs every case there too and requires the same
bytes and status from both, but for the cases where DOS differs by design.

    tests/dos/dos_test.py DOSBOX ROWCAP.COM [HOST_ROWCAP]
"""

import os
import shutil
import subprocess
import sys
import tempfile

BANNER = "rowcap 1.0: ограничение длины строк и удаление управляющих символов\n"
HELP = ("Программа предназначена для ограничения длины строки \n"
        "в текстовом  файле  и  удаления управляющих символов.\n"
        "Формат : <rowcap> <file> <len> [<S>]\n"
        "<rowcap> = имя программы;\n"
        "<file> = имя файла-источника;\n"
        "<len>  = длина строки;\n"
        "<S>    = сохранять разделители страниц ( CHR(12) ).\n"
        "Преобразование в файл \"1\"+<file>\n")


def say(text):
    """Returns a console text as the program writes it: CP866, CR LF."""
    return text.replace("\n", "\r\n").encode("cp866")


def dos(data):
    """Returns bytes with every line feed written as CR LF."""
    return data.replace(b"\n", b"\r\n")


def open_failed(name):
    return say("Ошибка открытия файла ") + name.encode() + say(" !\n")


def line_limit(text):
    """Returns the line length that the length argument gives."""
    i = 0
    while i < len(text) and text[i] in " \t\n\v\f\r":
        i += 1
    negative = i < len(text) and text[i] == "-"
    if i < len(text) and text[i] in "+-":
        i += 1
    value = 0
    while i < len(text) and text[i].isdigit():
        value = (value * 10 + int(text[i])) & 0xFFFFFFFF
        i += 1
    if negative:
        value = (-value) & 0xFFFFFFFF
    value &= 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


HELP_UTF8 = ("--utf8 перед <file>: длина в символах UTF-8, а не в байтах.\n"
             "--check перед <file>: только проверка, файл не пишется; код 2, если есть что менять.\n"
             "- вместо <file>: из стандартного ввода в стандартный вывод, отчет в поток ошибок.\n"
             "-- перед <file>: конец параметров, дальше всегда имя файла.\n")


def filtered(data, limit, keep_form_feeds, utf8=False):
    """Returns (output bytes, console events, totals) of the rules; with
    `utf8`, bytes 80h to BFh and a byte order mark that opens the data
    take no column."""
    text = bytearray()
    for c in data:
        if c == 0x1A:
            break
        if c != 13:
            text.append(c)
    out = bytearray()
    events = bytearray()
    column = line_chars = breaks = replaced = longest = 0
    line = 1
    for at, c in enumerate(text):
        if utf8 and (0x80 <= c <= 0xBF or (at == 0 and text[:3] == b"\xEF\xBB\xBF")):
            out.append(c)
            continue
        column += 1
        line_chars += 1
        if c == 10:
            column = 0
            longest = max(longest, line_chars)
            line_chars = 0
            line += 1
        if c == 9:
            out += b" " * 8
            column += 8
            continue
        if column >= limit:
            out += b"\n"
            column = 0
            breaks += 1
            events += say("Перенос строки %d\n" % line)
        if c > 31 or c == 10 or (c == 12 and keep_form_feeds):
            out.append(c)
        else:
            out += b" "
            replaced += 1
            events += say("Замена в строке %d символа " % line) + bytes([c]) + b"\r\n"
    return dos(bytes(out)), bytes(events), (breaks, replaced, longest)


def run_report(name, data, length, flag=None, utf8=False):
    """Returns (console, output) of a successful run."""
    limit = line_limit(length)
    out, events, (breaks, replaced, longest) = filtered(data, limit, flag is not None and flag[:1] in "sS",
                                                        utf8)
    console = (say(BANNER) + say("Обработка файла ") + name.encode() + say("\nДлина стоки =%d\n" % limit)
               + events + say("\nСделано %d переносов и %d замен.\nМаксимальная длина строки %d символов.\n"
                              % (breaks, replaced, longest)))
    return console, out


class Case:
    """One run: the files made first, the command tail, where standard
    output goes, and what must come of it."""

    def __init__(self, name, files, args, console, status, after, redirect=None, folders=(),
                 dos_only=False):
        self.name = name
        self.files = files          # {name: bytes} made first
        self.args = args            # the command tail's words
        self.console = console      # expected bytes on the console (in the log)
        self.status = status
        self.after = after          # {name: bytes} expected afterwards; other new files are faults
        self.redirect = redirect    # None: into the log; (">", NAME) or (">>", NAME): as the shell does
        self.folders = folders      # folders made first
        self.dos_only = dos_only    # DOS differs from the host here by design


def cases():
    sample = b"abcdefg\r\n\tX\r\nq\aw\fz\r\n"
    c_kept, o_kept = run_report("A.TXT", sample, "5", "S")
    c_repl, o_repl = run_report("A.TXT", sample, "5")
    table = [
        Case("no arguments", {}, [], say(BANNER + HELP), 1, {}),
        Case("one argument", {"A.TXT": b"x\n"}, ["A.TXT"], say(BANNER + HELP), 1, {"A.TXT": b"x\n"}),
        # DOS has no --width, and its help and version say nothing of it.
        Case("asked for help", {}, ["--help"], say(BANNER + HELP + HELP_UTF8), 0, {}, dos_only=True),
        # DOS programs take /? for their help; on the host it is too few arguments.
        Case("asked for help the DOS way", {}, ["/?"], say(BANNER + HELP + HELP_UTF8), 0, {}, dos_only=True),
        Case("asked for the version", {}, ["--version"], say("rowcap 1.0.0\n"), 0, {},
             dos_only=True),
        Case("main path with the flag", {"A.TXT": sample}, ["A.TXT", "5", "S"], c_kept, 0,
             {"A.TXT": sample, "1A.TXT": o_kept}),
        Case("main path without the flag", {"A.TXT": sample}, ["A.TXT", "5"], c_repl, 0,
             {"1A.TXT": o_repl}),
        Case("missing input", {}, ["NO.TXT", "10"], say(BANNER) + open_failed("NO.TXT"), 1, {}),
        Case("missing input before a bad length", {}, ["NO.TXT", "ABC"],
             say(BANNER) + open_failed("NO.TXT"), 1, {}),
        Case("length 0", {"A.TXT": b"x\n"}, ["A.TXT", "0"], say(BANNER + "Неверно задана длина строки !"),
             1, {"A.TXT": b"x\n"}),
        Case("length 65536 keeps the old output", {"A.TXT": b"x\n", "1A.TXT": b"old"}, ["A.TXT", "65536"],
             say(BANNER + "Неверно задана длина строки !"), 1, {"1A.TXT": b"old"}),
        Case("existing output overwritten", {"A.TXT": b"new\n", "1A.TXT": b"o" * 2000}, ["A.TXT", "10"],
             *(lambda c, o: (c, 0, {"1A.TXT": o}))(*run_report("A.TXT", b"new\n", "10"))),
        Case("directory input", {}, ["D", "10"], say(BANNER) + open_failed("D"), 1, {}, folders=("D",)),
    ]
    for name, data, args in [
            ("negative length", b"ab\n", ["-5"]),
            ("length wraps at 65536", b"abc\n", ["65539"]),
            ("length with trailing text", b"abcdefghijklmn\n", ["12abc"]),
            ("empty input", b"", ["10"]),
            ("ctrl-z ends the data", b"ab\r\n\x1acd\r\n", ["10"]),
            ("bare line feeds and a lone CR", b"a\rb\nc\r\r\n", ["10"]),
            ("cp866 passes", "Привет, мир!\n".encode("cp866"), ["80"]),
            ("a line longer than the segment", b"x" * 100000 + b"\n" + b"\t" * 9000 + b"y\n", ["70"]),
            ("far past 64 KiB", b"".join(b"line %d \tof text\r\n" % i for i in range(20000)), ["9", "s"]),
            ("counts past 65535", b"ab\a\n" * 70000, ["3"]),
            ("cr at every block edge", (b"a" * 8191 + b"\r") * 20 + b"\n", ["100"])]:
        console, out = run_report("A.TXT", data, args[0], args[1] if len(args) > 1 else None)
        table.append(Case(name, {"A.TXT": data}, ["A.TXT"] + args, console, 0, {"1A.TXT": out}))
    # --utf8: the option's place, and characters counted, with characters
    # cut at the edge of the reader's 8 KiB block.
    table += [
        Case("--utf8 and help", {}, ["--utf8", "--help"], say(BANNER + HELP + HELP_UTF8), 0, {},
             dos_only=True),
        Case("--utf8 and help the DOS way", {}, ["--utf8", "/?"], say(BANNER + HELP + HELP_UTF8), 0, {},
             dos_only=True),
        Case("--utf8 alone", {}, ["--utf8"], say(BANNER + HELP), 1, {}),
        Case("--utf8 before a missing input and a bad length", {}, ["--utf8", "NO.TXT", "ABC"],
             say(BANNER) + open_failed("NO.TXT"), 1, {}),
        Case("--utf8 and length 0", {"A.TXT": b"x\n"}, ["--utf8", "A.TXT", "0"],
             say(BANNER + "Неверно задана длина строки !"), 1, {"A.TXT": b"x\n"}),
    ]
    edge = 8 * 1024
    for name, text, args in [
            ("utf8 characters of 2, 3 and 4 bytes", "Привет €€€ 😀😀 мир\n".encode(), ["4"]),
            ("utf8 a byte order mark", b"\xEF\xBB\xBF" + "ящик\n".encode(), ["2"]),
            ("utf8 a byte order mark, a negative length", b"\xEF\xBB\xBF" + "яя\n".encode(), ["-3"]),
            ("utf8 stray and invalid bytes", b"\x80\xBFab\xC0\xC1\xF5\xFF\xE2\x82\n", ["2"]),
            ("utf8 tabs and controls among characters", "я\tя\x07я\x0cю\n".encode(), ["5", "S"]),
            ("utf8 length 1", "яю\nж\n".encode(), ["1"]),
            ("utf8 cut at the block edge", b"a" * (edge - 1) + "я€😀".encode() * 3 + b"\n"
             + b"b" * (edge - 2) + "€😀я".encode() * 3 + b"\r\n", ["80"]),
            ("utf8 on CP866 text", "Привет, мир!\n".encode("cp866"), ["4"])]:
        console, out = run_report("U.TXT", text, args[0], args[1] if len(args) > 1 else None, True)
        table.append(Case(name, {"U.TXT": text}, ["--utf8", "U.TXT"] + args, console, 0, {"1U.TXT": out}))
    # The program has no room for the Unicode tables: it refuses --width,
    # and --utf8 counts code points, so an accent takes a column of its own
    # where the other systems keep it with its letter.
    accents = "e\u0301e\u0301e\u0301e\u0301\n".encode()
    console, out = run_report("COMB.TXT", accents, "3", None, True)
    table += [
        Case("--width refused", {"U.TXT": "日本\n".encode()}, ["--width", "U.TXT", "5"], say(BANNER), 1,
             {"U.TXT": "日本\n".encode()}, dos_only=True),
        Case("--utf8 counts code points", {"COMB.TXT": accents}, ["--utf8", "COMB.TXT", "3"], console, 0,
             {"1COMB.TXT": out}, dos_only=True),
    ]
    # Guards that DOS needs.
    table += [
        # A name of eight characters: the output's is cut back to 8.3, and
        # two such names give one output.
        Case("an output name cut back to 8.3", {"REPORT01.TXT": b"x\n"}, ["REPORT01.TXT", "5"],
             run_report("REPORT01.TXT", b"x\n", "5")[0], 0,
             {"REPORT01.TXT": b"x\n", "1REPORT0.TXT": b"x\r\n"}, dos_only=True),
        Case("an output that DOS cuts back to the input", {"11111111.TXT": b"keep\n"}, ["11111111.TXT", "5"],
             say(BANNER) + open_failed("111111111.TXT"), 1, {"11111111.TXT": b"keep\n"}, dos_only=True),
        Case("the console redirected into the output", {"Q.TXT": b"abcdefg\n"}, ["Q.TXT", "5"], b"", 1,
             {"Q.TXT": b"abcdefg\n", "1Q.TXT": say(BANNER) + open_failed("1Q.TXT")}, redirect=(">", "1Q.TXT")),
        Case("the console appended to the input", {"Q.TXT": b"x\r\n"}, ["Q.TXT", "1"], b"", 1,
             {"Q.TXT": b"x\r\n"}, redirect=(">>", "Q.TXT")),
        Case("the console appended to the input, a bad length too", {"Q.TXT": b"x" * 300 + b"\r\n"},
             ["Q.TXT", "ABC"], b"", 1, {"Q.TXT": b"x" * 300 + b"\r\n"}, redirect=(">>", "Q.TXT")),
        Case("the console in another file", {"Q.TXT": b"x\n", "LOG.TXT": b"old\r\n"}, ["Q.TXT", "10"], b"", 0,
             {"1Q.TXT": b"x\r\n", "LOG.TXT": b"old\r\n" + run_report("Q.TXT", b"x\n", "10")[0]},
             redirect=(">>", "LOG.TXT")),
    ]
    # --check: the report of a run on the console, no file made or
    # changed, and the status 2 where a line would be broken or a byte
    # replaced (its lines on standard error, which DOS leaves on the
    # screen: tests/dos_check_pipe_test.py reads them). Options after the
    # file are not used, an unknown one refused, and -- ends them.
    long_text = b"abcdefg\r\nxy\r\n"
    table += [
        Case("--check on a text that passes", {"A.TXT": b"ab\tc\r\nd\n"}, ["--check", "A.TXT", "80"],
             run_report("A.TXT", b"ab\tc\r\nd\n", "80")[0], 0, {}),
        Case("--check on a text with a long line", {"A.TXT": long_text}, ["--check", "A.TXT", "5"],
             run_report("A.TXT", long_text, "5")[0], 2, {}),
        Case("--check on a text with a control byte", {"A.TXT": b"a\x07b\r\n"}, ["--check", "A.TXT", "5"],
             run_report("A.TXT", b"a\x07b\r\n", "5")[0], 2, {}),
        Case("--check keeps an existing output", {"A.TXT": long_text, "1A.TXT": b"old"},
             ["--utf8", "--check", "A.TXT", "5"], run_report("A.TXT", long_text, "5", utf8=True)[0], 2,
             {"1A.TXT": b"old"}),
        Case("--check on a missing file", {}, ["--check", "NO.TXT", "5"], say(BANNER) + open_failed("NO.TXT"),
             1, {}),
        Case("--check after the file is not used", {"A.TXT": long_text}, ["A.TXT", "5", "--check"],
             run_report("A.TXT", long_text, "5", "--check")[0], 0,
             {"1A.TXT": run_report("A.TXT", long_text, "5")[1]}),
        Case("an unknown option", {"A.TXT": long_text}, ["--chek", "A.TXT", "5"], say(BANNER), 1, {}),
        Case("-- before a file named -", {"-": long_text}, ["--", "-", "5"],
             run_report("-", long_text, "5")[0], 0, {"1-": run_report("-", long_text, "5")[1]}),
    ]
    for device in ["NUL", "nul", "NUL.TXT", "CON", "AUX", "PRN", "CLOCK$", "COM1", "LPT1"]:
        table.append(Case("device " + device, {}, [device, "5"], say(BANNER) + open_failed(device), 1, {}))
    return table


def files_in(folder):
    """Returns {NAME: bytes} of the files in `folder`, names upper-cased
    as DOS has them."""
    files = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                files[name.upper()] = f.read()
    return files


def run_on_host(program, case, folder):
    """Returns (status, console, {name: bytes}) of the case run by the
    host's program in `folder`, its files made as for DOS."""
    os.makedirs(folder)
    for name in case.folders:
        os.mkdir(os.path.join(folder, name))
    for name, data in case.files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    if case.redirect is None:
        console_path, mode = os.path.join(folder, "..", os.path.basename(folder) + ".log"), "wb"
    else:
        console_path = os.path.join(folder, case.redirect[1])
        mode = "wb" if case.redirect[0] == ">" else "ab"
    with open(console_path, mode) as console:
        status = subprocess.run([program] + case.args, cwd=folder, stdout=console,
                                stderr=subprocess.DEVNULL, check=False).returncode
    with open(console_path, "rb") as f:
        console_bytes = f.read() if case.redirect is None else b""
    return status, console_bytes, files_in(folder)


def run_batch(dosbox, root, lines):
    """Runs the batch `lines` under DOSBox with `root` as drive C, in one
    session; returns true when it ran to its end."""
    lines = lines + ["echo done>\\END.TXT"]
    with open(os.path.join(root, "RUN.BAT"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    with open(os.path.join(root, "DOSBOX.CNF"), "w") as f:
        f.write("[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n"
                "[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n")
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run([dosbox, "-conf", os.path.join(root, "DOSBOX.CNF"), "-noconsole",
                    "-c", "mount c " + root, "-c", "c:", "-c", "call RUN.BAT", "-c", "exit"],
                   env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=240, check=False)
    return os.path.exists(os.path.join(root, "END.TXT"))


def main():
    dosbox, program = sys.argv[1], sys.argv[2]
    host = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    table = cases()
    root = tempfile.mkdtemp(prefix="rowcap-dos-")
    try:
        shutil.copy(program, os.path.join(root, "ROWCAP.COM"))
        lines = ["@echo off"]
        for number, case in enumerate(table, 1):
            folder = os.path.join(root, "C%02d" % number)
            os.mkdir(folder)
            for name in case.folders:
                os.mkdir(os.path.join(folder, name))
            for name, data in case.files.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            tail = " ".join(case.args)
            target = "\\L%02d.LOG" % number if case.redirect is None else case.redirect[1]
            sign = ">" if case.redirect is None else case.redirect[0]
            lines += ["cd \\C%02d" % number,
                      "\\ROWCAP.COM %s %s %s" % (tail, sign, target),
                      "if errorlevel 2 goto t%d" % number,
                      "if errorlevel 1 goto f%d" % number,
                      "echo 0>\\S%02d.TXT" % number, "goto n%d" % number,
                      ":t%d" % number, "echo 2>\\S%02d.TXT" % number, "goto n%d" % number,
                      ":f%d" % number, "echo 1>\\S%02d.TXT" % number,
                      ":n%d" % number, "cd \\"]
        if not run_batch(dosbox, root, lines):
            print("FAILED: the batch did not run to its end under DOSBox")
            return 1
        failures = 0
        for number, case in enumerate(table, 1):
            folder = os.path.join(root, "C%02d" % number)
            faults = []
            with open(os.path.join(root, "S%02d.TXT" % number), "rb") as f:
                status = int(f.read().strip() or b"-1")
            if status != case.status:
                faults.append("status %d, not %d" % (status, case.status))
            if case.redirect is None:
                with open(os.path.join(root, "L%02d.LOG" % number), "rb") as f:
                    console = f.read()
                if console != case.console:
                    faults.append("the console differs: %r" % console[:200])
            found = {name.upper() for name in os.listdir(folder)}
            expected_names = {n.upper() for n in case.files} | {n.upper() for n in case.after} | \
                             {n.upper() for n in case.folders}
            if found != expected_names:
                faults.append("files %s, not %s" % (sorted(found), sorted(expected_names)))
            for name, data in case.after.items():
                path = os.path.join(folder, name)
                if not os.path.exists(path):
                    continue
                with open(path, "rb") as f:
                    got = f.read()
                if got != data:
                    faults.append("%s differs (%d bytes, not %d)" % (name, len(got), len(data)))
            if host is not None and not case.dos_only:
                h_status, h_console, h_files = run_on_host(host, case, os.path.join(root, "H%02d" % number))
                d_files = files_in(folder)
                d_console = b""
                if case.redirect is None:
                    with open(os.path.join(root, "L%02d.LOG" % number), "rb") as f:
                        d_console = f.read()
                if (h_status, h_console, h_files) != (status, d_console, d_files):
                    faults.append("the host's program differs (status %d)" % h_status)
            print(("FAILED: " if faults else "ok: ") + case.name + ("; " + "; ".join(faults) if faults else ""))
            failures += bool(faults)
        print("skipped: a read-only output: DOSBox cannot set DOS attributes")
        if host is None:
            print("skipped: the comparison with the host's program, which was not given")
        print("%d passed, %d failed" % (len(table) - failures, failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
