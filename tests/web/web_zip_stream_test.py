#!/usr/bin/env python3
"""Tests the page's zip writer (web/page/zip_stream.js, bundled for node)
in node past 4 GiB: an entry of more than 4 GiB and the whole past 4 GiB,
so that the entry's sizes and the next entry's offset need Zip64, and a
small deflated archive; each read back by Python's zipfile, an independent reader, byte
for byte against the same synthetic pattern, its memory bounded.

    tests/web/web_zip_stream_test.py ZIP_STREAM_CJS NODE_MODULES WORK_FOLDER
"""

import os
import re
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAILED: ") + what)
    failures += not ok


def pattern():
    text = ""
    i = 0
    lines = []
    size = 0
    while size < 1048573:
        line = "line %d of the synthetic text\r\n" % i
        lines.append(line)
        size += len(line)
        i += 1
    return "".join(lines)[:1048573].encode("latin-1")


def same_as_pattern(archive, name, size, bytes_):
    """Returns true when the entry holds `size` bytes of the pattern."""
    at = 0
    with archive.open(name) as entry:
        while True:
            piece = entry.read(1 << 22)
            if not piece:
                break
            start = at % len(bytes_)
            wanted = (bytes_[start:] + bytes_ * (len(piece) // len(bytes_) + 2))[:len(piece)]
            if piece != wanted:
                return False
            at += len(piece)
    return at == size


def write(zip_stream, modules, out, level, entries):
    env = dict(os.environ, ROWCAP_ZIP_STREAM=os.path.abspath(zip_stream), NODE_PATH=modules)
    done = subprocess.run(["node", os.path.join(here, "zip_stream_write.js"), out, str(level)] +
                          ["%s=%d" % entry for entry in entries], env=env, capture_output=True, text=True)
    print(done.stdout.strip() + done.stderr.strip())
    found = re.search(r"peak resident memory while writing: (\d+) MiB", done.stdout)
    return done.returncode == 0, int(found.group(1)) if found else None


def main():
    zip_stream, modules, work = sys.argv[1:4]
    folder = tempfile.mkdtemp(prefix="rowcap-zip64-", dir=work)
    bytes_ = pattern()
    try:
        # Stored blocks (level 0), so that the archive itself passes 4 GiB.
        large = (4 << 30) + 123457
        entries = [("1LARGE.TXT", large), ("1AFTER.TXT", 1000), ("1EMPTY.TXT", 0)]
        out = os.path.join(folder, "large.zip")
        ok, memory = write(zip_stream, modules, out, 0, entries)
        check(ok and os.path.getsize(out) > (4 << 30), "zip64: an archive of %d bytes written" % os.path.getsize(out))
        check(memory is not None and memory < 400, "zip64: written in %s MiB of memory, not its size" % memory)
        try:
            archive = zipfile.ZipFile(out)
        except zipfile.BadZipFile as error:
            archive = None
            check(False, "zip64: the archive opens (%s)" % error)
        if archive is not None:
            infos = {info.filename: info for info in archive.infolist()}
            check([i.filename for i in archive.infolist()] == [e[0] for e in entries]
                  and all(infos[name].file_size == size for name, size in entries)
                  and infos["1AFTER.TXT"].header_offset > (4 << 30),
                  "zip64: every entry listed with its size, the one after 4 GiB at its offset")
            try:
                whole = all(same_as_pattern(archive, name, size, bytes_) for name, size in entries)
            except zipfile.BadZipFile as error:
                whole = False
                print(error)
            check(whole, "zip64: every entry reads back byte for byte, its CRC checked")
            archive.close()
        os.remove(out)

        # Deflated as the page makes it.
        entries = [("1A.TXT", 5 << 20), ("1B.TXT", 12345)]
        out = os.path.join(folder, "small.zip")
        ok, _ = write(zip_stream, modules, out, 6, entries)
        with zipfile.ZipFile(out) as archive:
            check(ok and archive.testzip() is None and all(same_as_pattern(archive, n, s, bytes_) for n, s in entries)
                  and all(i.compress_type == zipfile.ZIP_DEFLATED for i in archive.infolist())
                  and os.path.getsize(out) < (5 << 20) // 4,
                  "deflate: a deflated zip reads back byte for byte")
    finally:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
