#!/usr/bin/env python3
"""Makes rowcap.html, one self-contained page, from its parts: the page's
template and styles, the compiled core (whose WebAssembly it holds), and
the scripts that web/bundle.mjs made of the page's modules: the page's
own and the form's worker's. Every part goes inside the page, so that it
opens from disk with no request for another file. The core runs in the
page itself for window.rowcap.convert, and the worker is made of its
text and the worker's script.
Stops, removing the page, when it passes the size limit, or when any
src or href of it leads out of the page.

    web/assemble.py --template T --styles S --script J --worker W --core C
                    --version V --report-limit BYTES --console-limit BYTES --limit BYTES --out OUT
    web/assemble.py --check-size PAGE --limit BYTES
"""

import argparse
import base64
import hashlib
import os
import re
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def inline(text, what):
    """Returns `text`, to go inside a script or style element, refusing one
    that would end the element early."""
    if re.search(r"</(script|style)", text, re.I):
        sys.exit(f"{what} holds a closing tag and cannot go inside the page")
    return text


def outside_links(page):
    """Returns the src and href values of the page that lead to another
    file or address: anything but data:, blob: and links within the page."""
    values = re.findall(r"""\b(?:src|href)\s*=\s*["']([^"']*)["']""", page, re.I)
    return [v for v in values if not (v.startswith(("data:", "blob:", "#")) or v == "")]


def script_hashes(page):
    """Returns the Content-Security-Policy sources that allow exactly the
    page's own scripts: the hash of each script element it runs."""
    hashes = []
    for found in re.finditer(r"<script(\s[^>]*)?>(.*?)</script>", page, re.S | re.I):
        if "text/plain" in (found.group(1) or ""):
            continue  # text for the worker, which the page never runs
        digest = hashlib.sha256(found.group(2).encode("utf-8")).digest()
        hashes.append("'sha256-%s'" % base64.b64encode(digest).decode())
    return " ".join(hashes)


def check_size(path, limit):
    size = os.path.getsize(path)
    if size > limit:
        print(f"rowcap.html is {size} bytes, more than the limit of {limit}")
        return False
    print(f"rowcap.html: {size} bytes of at most {limit}")
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("template", "styles", "script", "worker", "core",
                 "version", "out", "check-size", "report-limit", "console-limit"):
        parser.add_argument("--" + name)
    parser.add_argument("--limit", type=int, required=True)
    args = parser.parse_args()
    if args.check_size:
        return 0 if check_size(args.check_size, args.limit) else 1

    parts = {
        "@CORE@": inline(read(args.core), "the core"),
        "@WORKER@": inline(read(args.worker), "the worker"),
        "@STYLES@": inline(read(args.styles), "the styles"),
        "@SCRIPT@": inline(read(args.script), "the page's script"),
        "@VERSION@": args.version,
        "@REPORT_LIMIT@": str(int(args.report_limit or 0)),
        "@CONSOLE_LIMIT@": str(int(args.console_limit or 0)),
    }
    page = read(args.template)
    for mark in parts:
        if mark not in page:
            sys.exit(f"the template has no {mark}")
    # One pass, so that no part's text is taken for a mark.
    page = re.sub("|".join(map(re.escape, parts)), lambda found: parts[found.group(0)], page)
    if "@SCRIPT_HASHES@" not in page:
        sys.exit("the template has no @SCRIPT_HASHES@ for its policy")
    page = page.replace("@SCRIPT_HASHES@", script_hashes(page), 1)
    links = outside_links(page)
    if links:
        sys.exit("the page would load other files: " + ", ".join(links[:5]))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(page)
    if not check_size(args.out, args.limit):
        os.remove(args.out)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
