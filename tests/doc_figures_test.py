#!/usr/bin/env python3
"""Checks the figures that the documents give against what the build
makes and prints, each within the tolerance FIGURES states, so that a
change that moves one fails here until the documents follow it.

    tests/doc_figures_test.py dos BUILD_DIR      the DOS program's size and memory
    tests/doc_figures_test.py page PAGE          the page's size
    tests/doc_figures_test.py skipped SYSTEM PROGRAM...
                                                 the end-to-end cases not run on
                                                 SYSTEM (linux, linux-sanitized or
                                                 windows): PROGRAM (with its
                                                 emulator) is run whole
    tests/doc_figures_test.py bench              the benchmark tables' rows

The deepest stack is measured under DOSBox by tests/dos/dos_stack_test.py,
which checks its figure through check() below.

The benchmark tables of docs/performance.md hold figures of one recorded
run, which no test can repeat; what is checked is their shape: each row
is named as the script prints it, each ratio is the quotient of the two
times the table gives for it (to the rounding of the figures printed),
and each verdict is what the ratio and its bound give.
"""
import ast
import os
import re
import subprocess
import sys

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def document(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
        return f.read()


def number(text):
    return float(text.replace(",", "").replace("\u00a0", "").replace(" ", ""))


# Each figure: the documents that give it, the pattern that finds it there
# (its first group the number), the unit the number is in, and how far from
# the measure it may stand, in that unit. A document must give the figure
# once at least; every place it gives it is checked.
FIGURES = {
    "dos size": (["docs/building.md"], r"`ROWCAP\.COM` of ([\d,]+) bytes", 1, 256),
    "dos need": (["docs/building.md"], r"takes ([\d,]+) of the 65,534 bytes", 1, 256),
    "dos need KiB": (["README.md", "packaging/dos-readme.txt", "man/rowcap.1"],
                     r"about (\d+) KiB of memory", 1024, 0.5),
    "dos need KiB ru": (["README.ru.md", "man/ru/rowcap.1"], r"около (\d+) КиБ памяти", 1024, 0.5),
    # The shares of that memory, in KiB.
    "dos reader": (["man/rowcap.1"], r"(\d+) KiB for the input", 1024, 0.5),
    "dos writer": (["man/rowcap.1"], r"(\d+) KiB for the output", 1024, 0.5),
    "dos console": (["man/rowcap.1"], r"(\d+) KiB for the console", 1024, 0.5),
    "dos stack reserve": (["man/rowcap.1"], r"a (\d+) KiB stack", 1024, 0.5),
    "dos reader ru": (["man/ru/rowcap.1"], r"(\d+) КиБ на входной файл", 1024, 0.5),
    "dos writer ru": (["man/ru/rowcap.1"], r"(\d+) КиБ на выходной", 1024, 0.5),
    "dos console ru": (["man/ru/rowcap.1"], r"(\d+) КиБ на консоль", 1024, 0.5),
    "dos stack reserve ru": (["man/ru/rowcap.1"], r"стек в (\d+) КиБ", 1024, 0.5),
    "dos stack reserve notes": (["docs/building.md"], r"bytes deep, of ([\d,]+);", 1, 0),
    "dos stack": (["docs/building.md"], r"deepest of those paths goes ([\d,]+) bytes deep", 1, 128),
    "page size": (["docs/building.md"], r"the page is about ([\d,]+) KB", 1000, 5),
    "skipped linux": (["docs/building.md"], r"On Linux, `ctest` lists (\d+) cases", 1, 0),
    "skipped windows": (["docs/building.md"], r"Under wine the other way round, (\d+) cases", 1, 0),
    "skipped linux-sanitized": (["docs/building.md"], r"the sanitizer builds list (\d+),", 1, 0),
}


def check(name, measured):
    """Returns the faults of the documents' figure `name` against `measured`."""
    documents, pattern, unit, tolerance = FIGURES[name]
    faults = []
    for path in documents:
        # A figure's words may be wrapped anywhere.
        found = re.findall(pattern.replace(" ", r"\s+"), document(path))
        if not found:
            faults.append("%s gives no figure for %s (/%s/)" % (path, name, pattern))
        for text in found:
            given = number(text)
            if abs(given - measured / unit) > tolerance:
                faults.append("%s gives %s for %s, where the build gives %s (%.2f in its unit), "
                              "more than %s from it" % (path, text, name, measured, measured / unit, tolerance))
    print(("FAILED: " if faults else "ok: ") + "%s: %s" % (name, measured) +
          ("; " + "; ".join(faults) if faults else ""))
    return faults


def linked_value(elf, symbol):
    symbols = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"([0-9a-f]+) \w %s$" % symbol, symbols, re.M).group(1), 16)


def check_dos(build):
    elf = os.path.join(build, "rowcap_dos.elf")
    need = linked_value(elf, "__bss_end") + linked_value(elf, "__memory_need")
    faults = check("dos size", os.path.getsize(os.path.join(build, "ROWCAP.COM")))
    faults += check("dos need", need)
    faults += check("dos need KiB", need)
    faults += check("dos need KiB ru", need)
    for share, symbol in (("reader", "__reader_share"), ("writer", "__writer_share"),
                          ("console", "__console_share"), ("stack reserve", "__stack_reserve")):
        faults += check("dos " + share, linked_value(elf, symbol))
        faults += check("dos %s ru" % share, linked_value(elf, symbol))
    faults += check("dos stack reserve notes", linked_value(elf, "__stack_reserve"))
    return faults


def check_skipped(system, program):
    done = subprocess.run(program, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    # GoogleTest's summary counts the tests that were skipped.
    summary = re.search(r"^\[  SKIPPED \] (\d+) tests?, listed below", done.stdout.decode(errors="replace"), re.M)
    total = int(summary.group(1)) if summary else 0
    faults = check("skipped " + system, total)
    if system == "linux":
        # The groups the sentence names add up to the count it gives.
        text = document("docs/building.md")
        groups = re.search(r"not run\s+\(`Skipped`\).*?The count comes from\s+the table: (.*?)\. A case",
                           text, re.S)
        counts = [int(n) for n in re.findall(r"(\d+)\s+(?:cases?\s+)?of\s", groups.group(1))] if groups else []
        if sum(counts) != total:
            faults.append("the groups of docs/building.md, %s, add up to %d, not %d" % (counts, sum(counts), total))
            print("FAILED: " + faults[-1])
        else:
            print("ok: the groups of docs/building.md, %s, add up to %d" % (counts, total))
    return faults


def bench_names():
    """Returns the names that the benchmarks print their rows under: the
    commands, labels and targets of bench/compare.py and bench/web_bench.py,
    and the benchmarks that bench/*.cc register."""
    names, relabelled = set(), set()
    for script in sorted(os.listdir(os.path.join(SOURCE, "bench"))):
        if script.endswith(".cc"):
            names |= set(re.findall(r"^BENCHMARK\((\w+)\)", document("bench/" + script), re.M))
    for script in ("bench/compare.py", "bench/web_bench.py"):
        tree = ast.parse(document(script))
        for node in ast.walk(tree):
            # The commands and the labels: the keys and values of dict literals.
            if isinstance(node, ast.Dict):
                for part in node.keys + node.values:
                    if isinstance(part, ast.Constant) and isinstance(part.value, str):
                        names.add(part.value)
            # The targets: the names of the (name, ratio, bound) tuples.
            if isinstance(node, ast.Tuple) and node.elts and isinstance(node.elts[0], ast.Constant) \
                    and isinstance(node.elts[0].value, str):
                names.add(node.elts[0].value)
            # Names set one at a time: times["name"] and the programs' names.
            if isinstance(node, ast.Subscript) and isinstance(node.slice, ast.Constant) \
                    and isinstance(node.slice.value, str):
                names.add(node.slice.value)
            # A name that the script prints under a label of its own is printed so.
            if isinstance(node, ast.Assign) and isinstance(node.value, ast.Dict) \
                    and any(isinstance(t, ast.Name) and t.id == "labels" for t in node.targets):
                relabelled |= {k.value for k in node.value.keys if isinstance(k, ast.Constant)}
    return names - relabelled


def table_rows(text):
    """Returns the tables of `text` as lists of rows, each a list of cells."""
    tables, rows = [], []
    for line in text.split("\n") + [""]:
        if line.startswith("|"):
            cells = [cell.strip() for cell in re.split(r"(?<!\\)\|", line.strip())[1:-1]]
            if not all(re.fullmatch(r"-*", cell) for cell in cells):
                rows.append(cells)
        elif rows:
            tables.append(rows)
            rows = []
    return tables


def milliseconds(cell):
    found = re.fullmatch(r"([\d.]+) ms", cell)
    return float(found.group(1)) if found else None


def check_bench():
    faults = []
    names = bench_names()
    text = document("docs/performance.md")
    # A ratio's times stand in its own table or in one before it.
    earlier = {}
    for rows in table_rows(text):
        times = {}
        for row in rows:
            # A row's name is the name in backticks that opens it.
            named = re.match(r"`([^`]+)`", row[0].replace("\\|", "|"))
            if not named:
                continue
            name = named.group(1)
            if name not in names and not re.fullmatch(r"(form|convert) / \S.*", name) \
                    and name != "peak memory":
                faults.append("performance.md names a row %r, which no benchmark prints" % name)
            if len(row) > 1 and milliseconds(row[1]) is not None:
                times[name] = milliseconds(row[1])
        times = dict(earlier, **times)
        earlier = times
        for row in rows:
            named = re.match(r"`([^`]+)`", row[0].replace("\\|", "|"))
            if not named or len(row) < 2:
                continue
            # A ratio of two rows of the same table is their quotient.
            parts = named.group(1).split(" / ")
            if len(parts) == 2 and parts[0] in times and parts[1] in times and re.fullmatch(r"[\d.]+", row[1]):
                quotient, given = times[parts[0]] / times[parts[1]], float(row[1])
                if abs(quotient - given) > 0.006 + 0.001 * quotient:
                    faults.append("performance.md gives %s as %s, where its times give %.3f"
                                  % (named.group(1), row[1], quotient))
        # The targets: each verdict follows from its ratio and its bound.
        for row in rows:
            if len(row) == 4 and row[3] in ("met", "MISSED") and re.fullmatch(r"[\d.]+", row[1]):
                bound = re.fullmatch(r"at most ([\d.]+)", row[2])
                if bound and (float(row[1]) <= float(bound.group(1))) != (row[3] == "met"):
                    faults.append("performance.md says %s for %s at %s against %s"
                                  % (row[3], row[0], row[1], row[2]))
    print(("FAILED: " if faults else "ok: ") + "the benchmark tables of docs/performance.md" +
          ("; " + "; ".join(faults) if faults else ""))
    return faults


def main():
    mode = sys.argv[1]
    if mode == "dos":
        faults = check_dos(sys.argv[2])
    elif mode == "page":
        faults = check("page size", os.path.getsize(sys.argv[2]))
    elif mode == "skipped":
        faults = check_skipped(sys.argv[2], sys.argv[3:])
    elif mode == "bench":
        faults = check_bench()
    else:
        raise SystemExit("no such figures: %s" % mode)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
