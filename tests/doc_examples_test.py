#!/usr/bin/env python3
"""Runs the examples of the README and the manual as a reader would, and
checks that each gives what the text around it says.

An example is a code block marked for it: in Markdown the line
`<!-- example: KIND NAME -->` before a fenced block, in a manual the line
`.\\" example: KIND NAME` before `.EX` ... `.EE`. KIND is the shell that
runs it: `sh` here, `cmd` under wine, `dos` under DOSBox
(through tests/dos/dos_test.py). Every document must hold every example of
the kinds it is asked about, and each is run in a scratch folder of its
own with the program on the PATH.

    tests/doc_examples_test.py sh ROWCAP DOCUMENT...
    tests/doc_examples_test.py cmd EMULATOR ROWCAP.EXE DOCUMENT...
    tests/doc_examples_test.py dos DOSBOX DOS_BUILD_DIR HOST_ROWCAP DOCUMENT...

What a DOS example prints is read from the screen by the tests' own
SCREEN.COM, since DOSBox's shell cannot redirect a batch file's output.
A line `FOR %%V IN (SET) DO COMMAND` runs through the shell as written
where the shell has FOR, which a first batch tries; DOSBox's own shell
has none, and there each such line is given to it as one COMMAND a file,
for the files that SET names when the batch starts, each named with SET's
folder in front as COMMAND.COM names them, and the test says which lines
it expanded. That is what COMMAND.COM does for a folder that the loop
writes nothing into, which is the only kind the examples loop over.

The READMEs show the sh examples of everyday use; the manuals show them
all, with those of cmd and DOS.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "sample", "TEXT.DOC")

# The examples each manual shows, by kind, and those a README shows.
WANTED = {
    "sh": ["one-file", "eighty", "status", "folder", "skip", "utf8", "width", "iconv", "quiet", "check",
           "check-all", "pipe"],
    "cmd": ["status", "folder"],
    "dos": ["status", "folder", "check"],
}
README_WANTED = {"sh": ["one-file", "eighty", "status", "folder", "utf8", "width", "check", "pipe"], "cmd": [], "dos": []}


def roff_text(line):
    """Returns a line of a manual's example as the reader sees it."""
    for escape, char in (("\\-", "-"), ("\\(dq", '"'), ("\\&", ""), ("\\e", "\\")):
        line = line.replace(escape, char)
    return line


def examples(path):
    """Returns {(kind, name): text} of the examples marked in `path`."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = {}
    roff = not path.endswith(".md")
    for number, line in enumerate(lines):
        # In Markdown a mark may stand indented in a list, its block with it.
        mark = re.match(r'^()\.\\" example: (\S+) (\S+)$' if roff else r"^( *)<!-- example: (\S+) (\S+) -->$",
                        line)
        if not mark:
            continue
        indent = mark.group(1)
        start, end = (".EX", ".EE") if roff else (None, "```")
        if roff and lines[number + 1] != start or not roff and not lines[number + 1].startswith(indent + "```"):
            raise SystemExit("%s:%d: the example's block does not follow its mark" % (path, number + 1))
        body = []
        for text in lines[number + 2:]:
            text = text[len(indent):] if text.startswith(indent) else text
            if text == end:
                break
            body.append(roff_text(text) if roff else text)
        found[(mark.group(2), mark.group(3))] = "\n".join(body) + "\n"
    return found


def cp866(text):
    return text.encode("cp866")


def convert(data, length, keep=False):
    """Returns what the program gives for `data` (through a run of its own)."""
    folder = tempfile.mkdtemp(prefix="rowcap-doc-")
    try:
        with open(os.path.join(folder, "X"), "wb") as f:
            f.write(data)
        subprocess.run(PROGRAM + ["X", str(length)] + (["S"] if keep else []), cwd=folder,
                       stdout=subprocess.DEVNULL, check=False)
        with open(os.path.join(folder, "1X"), "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(folder)


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def lines_of(data):
    return data.replace(b"\r\n", b"\n").split(b"\n")


# Each example: its files before, and a check of the folder and of what the
# run printed afterwards that returns the faults found. `run(text, folder)`
# runs the example's text in the folder and returns (status, stdout).
TEXTS = {"A.TXT": b"\t" + b"a" * 150 + b"\r\n", "B.TXT": b"b\x07\r\n",
         "LONGNAME.TXT": b"c" * 70 + b"\r\n"}
with open(SAMPLE, "rb") as sample_file:
    TEXT_DOC = sample_file.read()


def check_one_file(run, folder):
    write(folder, "TEXT.DOC", TEXT_DOC)
    status, printed = run(folder)
    out = read(folder, "1TEXT.DOC")
    faults = []
    if status != 0 or out is None:
        return ["status %d, 1TEXT.DOC %s" % (status, "missing" if out is None else "made")]
    if out != convert(TEXT_DOC, 64, keep=True):
        faults.append("1TEXT.DOC is not the text limited to 64 with its page breaks")
    if b"\x0c" not in out:
        faults.append("the page break was not kept")
    if cp866("Длина стоки =64") not in printed:
        faults.append("the report was not on the screen")
    return faults


def check_eighty(run, folder):
    write(folder, "TEXT.DOC", b"x" * 300 + b"\r\n" + b"y" * 80 + b"\r\n")
    status, _ = run(folder)
    out = read(folder, "1TEXT.DOC") or b""
    widths = [len(line) for line in lines_of(out)]
    # The line of 80 whole; the long one in pieces of 80, 81, 81 and the rest.
    if status != 0 or widths != [80, 81, 81, 58, 80, 0]:
        return ["status %d, lines of %s bytes, not 80, 81, 81, 58 and the whole 80" % (status, widths)]
    return []


def check_status(run, folder):
    faults = []
    write(folder, "TEXT.DOC", TEXT_DOC)
    status, printed = run(folder)
    log = read(folder, "report.log") or read(folder, "REPORT.LOG") or b""
    if not log.startswith(cp866("rowcap 1.0:")) or b"\r\n" not in log:
        faults.append("the report in the file is not the console's CP866 with CR LF")
    if b"failed" in printed.lower():
        faults.append("a successful run was told as failed: %r" % printed)
    if KIND == "sh":
        if b"converted" not in printed:
            faults.append("the run was not told as converted: %r" % printed[:200])
        if "Длина стоки =64".encode() not in printed:
            faults.append("the report was not shown in UTF-8")
    os.remove(os.path.join(folder, "TEXT.DOC"))
    status, printed = run(folder)
    if b"failed" not in printed.lower():
        faults.append("a missing TEXT.DOC was not told as a failure: %r" % printed[:200])
    return faults


def check_folder(run, folder):
    faults = []
    for name, data in TEXTS.items():
        write(folder, os.path.join("SRC", name), data)
    for attempt in ("first", "second"):
        status, printed = run(folder)
        if b"failed" in printed.lower():
            faults.append("%s run: a failure was told: %r" % (attempt, printed[:200]))
        if sorted(os.listdir(os.path.join(folder, "SRC"))) != sorted(TEXTS):
            faults.append("%s run: SRC holds %s" % (attempt, sorted(os.listdir(os.path.join(folder, "SRC")))))
        made = sorted(os.listdir(os.path.join(folder, "1SRC"))) if os.path.isdir(os.path.join(folder, "1SRC")) else []
        if [name.upper() for name in made] != sorted(TEXTS):
            faults.append("%s run: 1SRC holds %s" % (attempt, made))
            continue
        for name, data in TEXTS.items():
            if read(os.path.join(folder, "1SRC"), name) != convert(data, 64):
                faults.append("%s run: 1SRC/%s is not its text limited to 64" % (attempt, name))
    log = read(folder, "report.log") or read(folder, "REPORT.LOG") or b""
    if log.count(cp866("Обработка файла")) != 2 * len(TEXTS):
        faults.append("the report holds %d runs, not %d" % (log.count(cp866("Обработка файла")), 2 * len(TEXTS)))
    return faults


def check_skip(run, folder):
    for name, data in TEXTS.items():
        write(folder, name, data)
    write(folder, "1A.TXT", b"an output of an earlier run\r\n")
    status, _ = run(folder)
    names = sorted(os.listdir(folder))
    wanted = sorted(list(TEXTS) + ["1" + name for name in TEXTS] + ["report.log"])
    if names != wanted:
        return ["the folder holds %s, not %s" % (names, wanted)]
    if read(folder, "1B.TXT") != convert(TEXTS["B.TXT"], 64):
        return ["1B.TXT is not B.TXT limited to 64"]
    return []


def check_iconv(run, folder):
    text = ("Строка из кириллицы, " * 8).strip() + "\n" + "Короткая.\n"
    write(folder, "notes.txt", text.encode())
    status, _ = run(folder)
    out = read(folder, "notes-64.txt")
    if status != 0 or out is None:
        return ["status %d, notes-64.txt %s" % (status, "missing" if out is None else "made")]
    try:
        lines = out.decode("utf-8").replace("\r\n", "\n").split("\n")
    except UnicodeDecodeError:
        return ["notes-64.txt is no UTF-8: a character was broken"]
    if max(len(line) for line in lines) > 64 or "".join(lines) != text.replace("\n", ""):
        return ["notes-64.txt is not the text in lines of at most 64 letters: %r" % lines]
    return []


def characters(line):
    """Returns how many characters a reader sees in `line`: its code points
    but the combining acute accents that follow a letter."""
    return len(line) - line.count("\u0301")


def kept_and_longest(folder, data, lines, count, unit):
    # The lines of 1notes.txt hold the text's characters in their order,
    # and the report counts the longest line by `count`, in `unit`.
    faults = []
    if "".join(lines) != data.decode().replace("\n", ""):
        faults.append("1notes.txt does not hold the text's characters in their order")
    longest = max(count(line) for line in data.decode().split("\n")) + 1
    log = read(folder, "report.log") or b""
    if cp866("Максимальная длина строки %d символов." % longest) not in log:
        faults.append("the report does not count the longest line, %d, in %s" % (longest, unit))
    return faults


def check_utf8(run, folder):
    # Two- and three-byte characters, so that a break by bytes would split
    # one and a length counted in bytes would be too long, and an accent
    # that goes with its letter.
    text = ("Строка из кирилли\u0301цы — ", "Короткая.")
    data = ((text[0] * 8).strip() + "\n" + text[1] + "\n").encode()
    write(folder, "notes.txt", data)
    status, _ = run(folder)
    out = read(folder, "1notes.txt")
    if status != 0 or out is None:
        return ["status %d, 1notes.txt %s" % (status, "missing" if out is None else "made")]
    faults = []
    try:
        lines = out.decode("utf-8").split("\r\n")
    except UnicodeDecodeError:
        return ["1notes.txt is no UTF-8: a character was broken"]
    # A line is cut after 63 characters and then every 64.
    if [characters(line) for line in lines[:2]] != [63, 64] or lines[-1] != "" or "\n" in "".join(lines):
        faults.append("1notes.txt is not in lines of 63 and then 64 characters with CR LF: %r" % lines)
    return faults + kept_and_longest(folder, data, lines, characters, "characters")


def check_width(run, folder):
    # Japanese characters of two cells with an ASCII word among them: in
    # cells, no line passes 80, none is cut, and the longest is counted in
    # cells.
    import unicodedata
    cells = lambda line: sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)
    data = ("日本語のテキスト、rowcap。" * 10 + "\n" + "短い。\n").encode()
    write(folder, "notes.txt", data)
    status, _ = run(folder)
    out = read(folder, "1notes.txt")
    if status != 0 or out is None:
        return ["status %d, 1notes.txt %s" % (status, "missing" if out is None else "made")]
    try:
        lines = out.decode("utf-8").split("\r\n")
    except UnicodeDecodeError:
        return ["1notes.txt is no UTF-8: a character was broken"]
    faults = []
    if max(cells(line) for line in lines) > 80 or cells(lines[0]) < 78 or lines[-1] != "":
        faults.append("1notes.txt is not in lines of at most 80 cells: %r" % [cells(l) for l in lines])
    return faults + kept_and_longest(folder, data, lines, cells, "cells")


def check_quiet(run, folder):
    write(folder, "BIG.TXT", b"abc\tdef\r\n" * 5000)
    status, printed = run(folder)
    if status != 0 or printed or read(folder, "1BIG.TXT") != convert(b"abc\tdef\r\n" * 5000, 64):
        return ["status %d, %d bytes shown, 1BIG.TXT not converted" % (status, len(printed))]
    return []


def check_check(run, folder):
    faults = []
    for text, wanted in ((b"short lines\r\n", 0), (b"x" * 100 + b"\r\n", 1)):
        write(folder, "NOTES.TXT", text)
        status, _ = run(folder)
        if status != wanted:
            faults.append("a text of %d bytes: status %d, not %d" % (len(text), status, wanted))
        if sorted(os.listdir(folder)) != ["NOTES.TXT"] or read(folder, "NOTES.TXT") != text:
            faults.append("the check made or changed a file: %s" % sorted(os.listdir(folder)))
    return faults


def check_check_all(run, folder):
    write(folder, "a.txt", b"short\r\n")
    write(folder, "b.txt", b"y" * 90 + b"\r\n")
    write(folder, "c.txt", b"a bell \x07 here\r\n")
    os.mkdir(os.path.join(folder, "d.txt"))
    status, printed = run(folder)
    faults = []
    if status != 0 or printed != b"to fix: b.txt\nto fix: c.txt\nfailed: d.txt\n":
        faults.append("status %d, printed %r" % (status, printed[:300]))
    if sorted(os.listdir(folder)) != ["a.txt", "b.txt", "c.txt", "d.txt"]:
        faults.append("the checks made a file: %s" % sorted(os.listdir(folder)))
    return faults


def check_pipe(run, folder):
    text = b"# a comment\r\n" + TEXT_DOC
    write(folder, "TEXT.DOC", text)
    status, _ = run(folder)
    faults = []
    if status != 0 or read(folder, "TEXT.64") != convert(TEXT_DOC, 64, keep=True):
        faults.append("status %d, TEXT.64 is not the text without its comment limited to 64" % status)
    log = read(folder, "report.log") or b""
    if not log.startswith(cp866("rowcap 1.0:")) or cp866("Обработка файла -\r\n") not in log:
        faults.append("report.log is not the report of standard input: %r" % log[:200])
    if sorted(os.listdir(folder)) != ["TEXT.64", "TEXT.DOC", "report.log"]:
        faults.append("the folder holds %s" % sorted(os.listdir(folder)))
    return faults


def check_dos_check(run, folder):
    faults = []
    for text, said in ((TEXT_DOC, b"TEXT.DOC HAS LINES TO FIX"), (b"short\r\n", b"TEXT.DOC PASSES"),
                       (None, b"ROWCAP FAILED: SEE REPORT.LOG")):
        if text is not None:
            write(folder, "TEXT.DOC", text)
        elif os.path.exists(os.path.join(folder, "TEXT.DOC")):
            os.remove(os.path.join(folder, "TEXT.DOC"))
        status, printed = run(folder)
        if said not in printed or any(other in printed for other in (b"PASSES", b"TO FIX", b"FAILED")
                                      if other not in said):
            faults.append("%s: the screen shows %r" % (said.decode(), printed[:400]))
        if any(name.upper().startswith("1") for name in os.listdir(folder)):
            faults.append("%s: the check made an output" % said.decode())
    return faults


CHECKS = {"one-file": check_one_file, "eighty": check_eighty, "status": check_status,
          "folder": check_folder, "skip": check_skip, "utf8": check_utf8, "width": check_width, "iconv": check_iconv,
          "quiet": check_quiet, "check": check_check, "check-all": check_check_all, "pipe": check_pipe}


def sh_runner(text, tools):
    def run(folder):
        environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], LC_ALL="C.UTF-8")
        done = subprocess.run(["sh", "-e", "-c", text], cwd=folder, env=environment,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
        return done.returncode, done.stdout
    return run


def cmd_runner(text, emulator, program):
    def run(folder):
        shutil.copy(program, os.path.join(folder, "rowcap.exe"))
        with open(os.path.join(folder, "EXAMPLE.BAT"), "wb") as f:
            f.write(("@echo off\r\n" + text.replace("\n", "\r\n")).encode())
        done = subprocess.run([emulator, "cmd", "/c", "EXAMPLE.BAT"], cwd=folder,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, timeout=120)
        os.remove(os.path.join(folder, "rowcap.exe"))
        os.remove(os.path.join(folder, "EXAMPLE.BAT"))
        return done.returncode, done.stdout
    return run


def expand_for(text, folder):
    """Returns the batch `text` with each FOR line given as its commands."""
    lines = []
    for line in text.split("\n"):
        loop = re.match(r"^FOR %%(\w) IN \((\S+)\) DO (.+)$", line, re.I)
        if not loop:
            lines.append(line)
            continue
        variable, pattern, command = loop.groups()
        where, _, wildcard = pattern.rpartition("\\")
        names = os.listdir(os.path.join(folder, where)) if os.path.isdir(os.path.join(folder, where)) else []
        regex = re.escape(wildcard.upper()).replace("\\*", ".*").replace("\\?", ".")
        for name in sorted(n.upper() for n in names):
            if re.fullmatch(regex, name):
                lines.append(command.replace("%%" + variable, (where + "\\" if where else "") + name))
    return "\n".join(lines)


def shell_has_for(dosbox):
    """Returns true when the DOS shell runs a FOR line itself."""
    sys.path.insert(0, os.path.join(HERE, "dos"))
    from dos_test import run_batch  # noqa: E402
    folder = tempfile.mkdtemp(prefix="rowcap-for-")
    try:
        run_batch(dosbox, folder, ["@echo off", "FOR %%F IN (A B) DO MD LOOP%%F"])
        return os.path.isdir(os.path.join(folder, "LOOPA")) and os.path.isdir(os.path.join(folder, "LOOPB"))
    finally:
        shutil.rmtree(folder)


def dos_runner(text, dosbox, build, has_for, label):
    sys.path.insert(0, os.path.join(HERE, "dos"))
    from dos_test import run_batch  # noqa: E402

    def run(folder):
        helpers = ("ROWCAP.COM", "SCREEN.COM")
        for program in helpers:
            shutil.copy(os.path.join(build, program), os.path.join(folder, program))
        batch = text if has_for else expand_for(text, folder)
        if batch != text:
            loops = [line for line in text.split("\n") if re.match(r"^FOR ", line, re.I)]
            print("%s: the shell lacks FOR, so the test expanded %s" % (label, "; ".join(loops)))
        with open(os.path.join(folder, "EXAMPLE.BAT"), "wb") as f:
            f.write(batch.replace("\n", "\r\n").encode())
        ran = run_batch(dosbox, folder, ["@echo off", "cls", "call EXAMPLE.BAT",
                                          "SCREEN.COM SCREEN.TXT"])
        screen = read(folder, "SCREEN.TXT") or b""
        for name in helpers + ("EXAMPLE.BAT", "SCREEN.TXT", "RUN.BAT", "DOSBOX.CNF", "END.TXT"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        return (0 if ran else 1), screen
    return run


def main():
    global KIND, PROGRAM
    KIND = sys.argv[1]
    if KIND == "sh":
        program, documents = os.path.abspath(sys.argv[2]), sys.argv[3:]
        PROGRAM = [program]
    elif KIND == "cmd":
        emulator, exe, documents = sys.argv[2], os.path.abspath(sys.argv[3]), sys.argv[4:]
        PROGRAM = [emulator, exe]
    else:
        dosbox, build, documents = sys.argv[2], os.path.abspath(sys.argv[3]), sys.argv[5:]
        PROGRAM = [os.path.abspath(sys.argv[4])]
    has_for = KIND == "dos" and shell_has_for(dosbox)
    if KIND == "dos":
        print("DOSBox's shell %s FOR" % ("has" if has_for else "lacks"))
    tools = tempfile.mkdtemp(prefix="rowcap-tools-")
    if KIND == "sh":
        os.symlink(program, os.path.join(tools, "rowcap"))
    failures = 0
    try:
        for document in documents:
            found = examples(document)
            wanted = README_WANTED if document.endswith(".md") else WANTED
            for name in wanted[KIND]:
                text = found.get((KIND, name))
                label = "%s: %s %s" % (os.path.relpath(document), KIND, name)
                if text is None:
                    print("FAILED: %s is missing" % label)
                    failures += 1
                    continue
                if KIND == "sh":
                    run = sh_runner(text, tools)
                elif KIND == "cmd":
                    run = cmd_runner(text, emulator, exe)
                else:
                    run = dos_runner(text, dosbox, build, has_for, label)
                folder = tempfile.mkdtemp(prefix="rowcap-example-")
                try:
                    faults = (check_dos_check if (KIND, name) == ("dos", "check") else CHECKS[name])(run, folder)
                finally:
                    shutil.rmtree(folder)
                print(("FAILED: " if faults else "ok: ") + label + ("; " + "; ".join(faults) if faults else ""))
                failures += bool(faults)
    finally:
        shutil.rmtree(tools)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
