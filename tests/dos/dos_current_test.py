#!/usr/bin/env python3
"""Requires that each DOS program that the DOS tests run is at least as
new as every one of its sources: a program left from an older build would
pass or fail on code that is no longer there. The sources of a program
are the project's files that its compiles read, as the compiler recorded
them beside its objects, and the linker script and size check that make
it; a program that is missing fails too.

    tests/dos/dos_current_test.py SOURCE_DIR BUILD_DIR
"""

import glob
import os
import sys

PROGRAMS = [("ROWCAP.COM", "rowcap_dos"), ("LOADER.COM", "dos_loader"), ("SCREEN.COM", "dos_screen"),
            ("FAULTS.COM", "dos_faults")]


def sources_of(source_dir, build, target):
    """Returns the project's files that the compiles of `target` read,
    from the compiler's dependency files, and those that make it a
    program; an empty set where no compile left a record."""
    found = set()
    for record in glob.glob(os.path.join(build, "CMakeFiles", target + ".dir", "**", "*.d"), recursive=True):
        with open(record) as f:
            words = f.read().replace("\\\n", " ").split()
        for word in words[1:]:
            path = os.path.realpath(word)
            if path.startswith(os.path.realpath(source_dir) + os.sep):
                found.add(path)
    if found:
        found |= {os.path.join(source_dir, "dos", "com.ld"), os.path.join(source_dir, "cmake", "dos_fits.cmake")}
    return found


def main():
    source_dir, build = sys.argv[1], sys.argv[2]
    failures = 0
    for program, target in PROGRAMS:
        path = os.path.join(build, program)
        sources = sources_of(source_dir, build, target)
        if not os.path.exists(path):
            fault = "there is none: build it (the build may have stopped)"
        elif not sources:
            fault = "no compile of %s left a record of its sources" % target
        else:
            made = os.stat(path).st_mtime_ns
            newer = sorted(os.path.relpath(s, source_dir) for s in sources
                           if os.path.exists(s) and os.stat(s).st_mtime_ns > made)
            fault = "it is older than %s: build it again" % ", ".join(newer[:5]) if newer else None
        print(("FAILED: %s: %s" % (program, fault)) if fault else
              "ok: %s is as new as its %d sources" % (program, len(sources)))
        failures += fault is not None
    print("%d passed, %d failed" % (len(PROGRAMS) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
