#!/usr/bin/env python3
"""Writes a UTF-8 text as DOS text: CP866 with CR LF line ends, the
characters CP866 lacks (typographic dashes, quotes, superscript digits
and the like) turned into their ASCII forms. A character that has
neither stops the build with its name, rather than become a "?" that no
reader could tell from the text's own.

    cmake/dos_text.py IN OUT
"""
import sys

ASCII_FORMS = {
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "--", "\u2212": "-",
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201c": '"', "\u201d": '"', "\u201e": '"',
    "\u00ab": '"', "\u00bb": '"', "\u2026": "...", "\u00a0": " ", "\u2022": "*", "\u00b7": "*",
    "\u2192": "->", "\u2190": "<-", "\u00d7": "x", "\u2264": "<=", "\u2265": ">=", "\u00a9": "(c)",
    # A superscript digit in the caret form that plain text writes it in.
    "\u00b9": "^1", "\u00b2": "^2", "\u00b3": "^3",
}


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    for char, form in ASCII_FORMS.items():
        text = text.replace(char, form)
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    lacking = sorted({char for char in text if not char.encode("cp866", errors="ignore")})
    if lacking:
        sys.exit("%s: CP866 has no form of %s; give it one in cmake/dos_text.py" %
                 (sys.argv[1], ", ".join("U+%04X %r" % (ord(char), char) for char in lacking)))
    with open(sys.argv[2], "wb") as f:
        f.write(text.encode("cp866"))


if __name__ == "__main__":
    main()
