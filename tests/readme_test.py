#!/usr/bin/env python3
"""Checks the READMEs as a newcomer reads them: the set-up's apt line names
the package of everything the configure step looks for, the usage stands
on the first screen, and each README says what the other says.

    tests/readme_test.py SOURCE_DIR BUILD_DIR README.md README.ru.md

- The apt line: every find_package and find_program of the configure step
  that this system's build runs is looked up in PACKAGES, and its package
  must be on the README's `apt-get install` line by name; a find that the
  table does not know fails, so that a new one cannot be added without
  its package. Where dpkg knows the file that a find found (from the build
  folder's CMakeCache.txt), the table's package must be the one that holds
  it.
- The page: at most 220 lines; a usage block whose first line is
  `rowcap [OPTIONS] FILE LEN [S]`, of at most ten lines, that ends within
  the first 40 lines and names every option and every status.
- Both READMEs: the same sections in the same order, and every example
  of one, as its code, in the other (the usage block aside, which is in
  each one's language).
"""
import os
import re
import subprocess
import sys

# What the configure step looks for, and the Debian package that brings it.
PACKAGES = {
    "find_package(GTest": "libgtest-dev",
    "find_package(Python3": "python3",
    "find_package(Threads": None,  # the C library's, always there
    "find_program(MAN_PROGRAM man)": "man-db",
    "find_program(MANDOC_PROGRAM mandoc)": "mandoc",
    "find_program(GROFF_PROGRAM groff)": "groff-base",
    "find_program(LINTIAN_PROGRAM lintian)": "lintian",
    "find_program(DPKG_DEB_PROGRAM dpkg-deb)": None,  # dpkg's, always there
}
# Looked for only where another system is built, or only when present: none
# of these stops the configure step or leaves a test out.
NOT_NEEDED = (
    "find_package(benchmark QUIET)",  # the benchmarks, built when it is there
    "find_package(Git QUIET)",  # the packages' time stamps, from the last commit
    "find_program(MINGW_OBJDUMP",  # Windows builds only
    "find_program(WINE64",  # the Windows toolchain
)
# The files the configure step of this system's build reads.
CONFIGURE_FILES = ["CMakeLists.txt", "tests/CMakeLists.txt", "cmake/packaging.cmake",
                   "cmake/reproducible.cmake", "cmake/sources.cmake"]
# What the compiler and the build need, on every line.
BASE = ["cmake", "make", "g++"]
# What the tests use besides, with no find of its own: locales for the
# terminal's tests, perl for the sample, ps and file for the install's,
# and dpkg-shlibdeps for the package's dependencies.
TESTS_USE = ["locales", "perl", "procps", "file", "dpkg-dev"]

USAGE_FIRST = "rowcap [OPTIONS] FILE LEN [S]"
OPTIONS = ["--utf8", "--width", "--check", "--help", "--version"]


def finds(source):
    """Returns every find_package and find_program call of the configure files."""
    found = []
    for name in CONFIGURE_FILES:
        with open(os.path.join(source, name), encoding="utf-8") as f:
            for line in f:
                call = re.search(r"find_(package|program)\([^)]*\)?", line)
                if call and not line.lstrip().startswith("#"):
                    found.append(call.group(0))
    return list(dict.fromkeys(found))


def cached_path(build, find):
    """Returns the file that `find` found, from the build's cache, or None."""
    cache = os.path.join(build, "CMakeCache.txt")
    if not os.path.exists(cache):
        return None
    variable = re.match(r"find_program\((\w+)", find)
    key = variable.group(1) if variable else {"find_package(GTest": "GTest_DIR"}.get(find)
    if key is None:
        return None
    with open(cache, encoding="utf-8") as f:
        value = re.search(r"^%s:\w+=(.*)$" % re.escape(key), f.read(), re.M)
    return value.group(1) if value and os.path.exists(value.group(1)) else None


def owner(path):
    """Returns the package dpkg says holds `path`, or None."""
    try:
        done = subprocess.run(["dpkg", "-S", path], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=False)
    except OSError:
        return None
    line = done.stdout.decode().split("\n")[0]
    return line.split(":")[0] if done.returncode == 0 and line else None


def apt_line(text):
    line = re.search(r"apt-get install ([^\n`]+)", text)
    return line.group(1).split() if line else []


def code_blocks(text):
    return re.findall(r"^ *```[a-z]*\n(.*?)^ *```$", text, re.S | re.M)


def check_page(text, faults):
    lines = text.split("\n")
    if len(lines) - 1 > 220:
        faults.append("%d lines, more than 220" % (len(lines) - 1))
    try:
        first = lines.index(USAGE_FIRST)
    except ValueError:
        faults.append("no usage block starting with %r" % USAGE_FIRST)
        return
    end = lines.index("```", first)
    usage = "\n".join(lines[first:end])
    if lines[first - 1] != "```":
        faults.append("the usage's first line does not open its block")
    if end - first > 10:
        faults.append("the usage block has %d lines, more than ten" % (end - first))
    if end + 1 > 40:
        faults.append("the usage block ends on line %d, past the first 40" % (end + 1))
    for option in OPTIONS:
        if option not in usage:
            faults.append("the usage does not name %s" % option)
    if not re.search(r"^  -  ", usage, re.M) or not re.search(r"^  --  ", usage, re.M):
        faults.append("the usage does not name - and --")
    for status in "012":
        if not re.search(r"\b%s\b" % status, usage.split("\n")[-1]):
            faults.append("the usage's last line does not give the status %s" % status)


def main():
    source, build, documents = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = 0
    texts = {}
    for document in documents:
        with open(document, encoding="utf-8") as f:
            texts[document] = f.read()
    for document, text in texts.items():
        faults = []
        line = apt_line(text)
        if not line:
            faults.append("no apt-get install line")
        for find in finds(source):
            if any(find.startswith(excused) for excused in NOT_NEEDED):
                continue
            known = [key for key in PACKAGES if find.startswith(key)]
            if not known:
                faults.append("%s: no package known for it in this test's table" % find)
                continue
            package = PACKAGES[known[0]]
            if package is None:
                continue
            if package not in line:
                faults.append("the apt line lacks %s, for %s" % (package, find))
            path = cached_path(build, find)
            held_by = path and owner(path)
            if held_by and held_by != package:
                faults.append("%s found %s, which is %s's, not %s's" % (find, path, held_by, package))
        for package in BASE + TESTS_USE:
            if package not in line:
                faults.append("the apt line lacks %s" % package)
        check_page(text, faults)
        for needed in ("apt remove rowcap", "install_manifest.txt", "rowcap - ", "rowcap --check",
                       "rowcap TEXT.DOC 81", "--width", "--utf8"):
            if needed not in text:
                faults.append("it does not show %r" % needed)
        print(("FAILED: " if faults else "ok: ") + os.path.relpath(document) +
              ("; " + "; ".join(faults) if faults else ""))
        failures += bool(faults)
    # Each README says what the other says: the same sections, the same code.
    english = [d for d in documents if not d.endswith(".ru.md")]
    russian = [d for d in documents if d.endswith(".ru.md")]
    for one, other in zip(english, russian):
        faults = []
        a, b = texts[one], texts[other]
        sections = [len(re.findall(r"^%s " % level, t, re.M)) for t in (a, b) for level in ("##", "###")]
        if sections[:2] != sections[2:]:
            faults.append("the sections differ: %s against %s" % (sections[:2], sections[2:]))
        blocks_b = code_blocks(b)
        for block in code_blocks(a):
            if block.startswith(USAGE_FIRST):
                continue
            if block not in blocks_b:
                faults.append("%s lacks %r" % (os.path.relpath(other), block.split("\n")[0]))
        print(("FAILED: " if faults else "ok: ") + "%s covers %s" % (os.path.relpath(other), os.path.relpath(one)) +
              ("; " + "; ".join(faults) if faults else ""))
        failures += bool(faults)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
