#!/usr/bin/env python3
"""Writes the sources as one zip, for a package that carries its own
sources: every file that git tracks (or, outside a checkout, every file
but the build folders and git's own), sorted, deflated, each dated
SOURCE_DATE_EPOCH in UTC, so that two zips of one commit are the same
bytes in every time zone.

    cmake/source_zip.py SOURCE_DIR OUT [PREFIX]
"""
import os
import subprocess
import sys
import time
import zipfile


def tracked(source):
    try:
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, check=True).stdout
        names = [name for name in listed.decode().split("\0") if name]
        if names:
            return names
    except (OSError, subprocess.CalledProcessError):
        pass
    names = []
    for root, folders, files in os.walk(source):
        folders[:] = [f for f in folders if f != ".git" and not f.startswith("build")]
        names += [os.path.relpath(os.path.join(root, f), source) for f in files]
    return names


def main():
    source, out = sys.argv[1], sys.argv[2]
    prefix = sys.argv[3] + "/" if len(sys.argv) > 3 else ""
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    # A zip's times start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out, "w") as archive:
        for name in sorted(tracked(source)):
            path = os.path.join(source, name)
            if not os.path.isfile(path):
                continue
            entry = zipfile.ZipInfo(prefix + name.replace(os.sep, "/"), stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = (0o755 if os.access(path, os.X_OK) else 0o644) << 16
            with open(path, "rb") as f:
                archive.writestr(entry, f.read(), compresslevel=9)


if __name__ == "__main__":
    main()
