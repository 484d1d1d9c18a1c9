#!/usr/bin/env python3
"""Checks a README's typical run against the sample as it runs today: its
block is what sample/run.sh prints, and the sentence after it gives the
counts of that report: the lines broken, the breaks, the replaced control
bytes and the tabs of sample/TEXT.DOC.

    tests/readme_sample_test.py BUILD_DIR README...
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..")

WORDS = {
    "en": ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"],
    "ru": ["ноль", "одна", "две", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять", "десять"],
}
# What the sentence after the block says, in each language: the count of
# lines broken, of breaks, of replacements and of tabs.
SAYS = {
    "en": [r"(\w+) lines were broken", r"(\w+) breaks in all", r"(\w+) bell", r"each of the (\w+) tabs"],
    "ru": [r"[Рр]азорваны (\w+) строки", r"(\w+) переноса", r"(\w+) управляющий", r"обе (\w+) табуляции|(\w+) табуляции"],
}
# The ru words may take another gender: одна, один, одно; две, два.
SAME = {"один": "одна", "одно": "одна", "два": "две", "обе": "две"}


def main():
    build, documents = sys.argv[1], sys.argv[2:]
    shown = subprocess.run(["sh", os.path.join(SOURCE, "sample", "run.sh"), build],
                           stdout=subprocess.PIPE, check=True).stdout.decode()
    breaks = re.findall(r"^Перенос строки (\d+)$", shown, re.M)
    replaced = re.findall(r"^Замена в строке", shown, re.M)
    with open(os.path.join(SOURCE, "sample", "TEXT.DOC"), "rb") as f:
        tabs = f.read().count(b"\t")
    counts = [len(set(breaks)), len(breaks), len(replaced), tabs]
    failures = 0
    for document in documents:
        with open(document, encoding="utf-8") as f:
            text = f.read()
        language = "ru" if document.endswith(".ru.md") else "en"
        block = re.search(r"\n```\n(\$ rowcap TEXT\.DOC 40 S\n.*?)```\n\n(.*?)\n\n", text, re.S)
        faults = []
        if block is None or "$ rowcap TEXT.DOC 40 S" not in block.group(1):
            faults.append("no typical run")
        else:
            if block.group(1) != shown:
                faults.append("its block is not what sample/run.sh prints")
            sentence = " ".join(block.group(2).split())
            for pattern, count in zip(SAYS[language], counts):
                said = re.search(pattern, sentence)
                word = said and next(g for g in said.groups() if g)
                word = SAME.get(word and word.lower(), word and word.lower())
                if not said or word != WORDS[language][count]:
                    faults.append("it says %r where the report gives %d" % (said and said.group(0), count))
        print(("FAILED: " if faults else "ok: ") + os.path.relpath(document) +
              ("; " + "; ".join(faults) if faults else ""))
        failures += bool(faults)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
