#!/usr/bin/env python3
"""Requires the page's words for every cause the core may tell, in both of
the page's languages: the core lists the keys of its causes (run in
headless Chromium, with the runner the page holds), and the page's words
(web/page/words.js, read in node) must hold a text for each key in
English and in Russian, and the notes of a text that the way of counting
did not fit for keys of the core's causes only, in both languages alike.

    tests/web_cause_words_test.py CORE_JS RUNNER_JS WORDS_JS
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import browser, profiles  # noqa: E402

# Prints, for each language, the keys whose words are a text or a
# function of the system's words.
WORDS = """
const {words} = await import(process.argv[1]);
const said = (table) => Object.keys(table).filter((key) =>
    typeof table[key] === "string" && table[key] !== "" || typeof table[key] === "function");
const of = (language) => ({causes: said(words[language].cause_words), warnings: said(words[language].warnings)});
console.log(JSON.stringify({en: of("en"), ru: of("ru")}));
"""


def main():
    core_js, runner_js, words_js = sys.argv[1:4]
    said = json.loads(subprocess.run(["node", "--input-type=module", "-e", WORDS, os.path.abspath(words_js)],
                                     check=True, capture_output=True, text=True).stdout)
    work = tempfile.mkdtemp(prefix="rowcap-web-causes-")
    driver = None
    try:
        page = os.path.join(work, "causes.html")
        with open(core_js, encoding="utf-8") as f, open(runner_js, encoding="utf-8") as g, \
                open(page, "w", encoding="utf-8") as out:
            out.write("<!DOCTYPE html><meta charset=\"utf-8\"><title>causes</title><script>\n"
                      + f.read() + "\n" + g.read() + "\n</script>\n")
        driver = browser()
        driver.get("file://" + page)
        keys = driver.execute_async_script("""
            const done = arguments[0];
            createRowcapCore({print: () => {}, printErr: () => {}})
              .then((core) => done(rowcap_runner.cause_keys(core)), (error) => done("error: " + error));""")
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)
        for profile in profiles:
            shutil.rmtree(profile, ignore_errors=True)
    if not isinstance(keys, list) or len(keys) < 10:
        print("FAILED: the core listed no causes (%r)" % (keys,))
        return 1
    failed = 0
    for language in ("en", "ru"):
        missing = [key for key in keys if key not in said[language]["causes"]]
        if missing:
            failed += 1
            print("FAILED: causes without words in %s: %s" % (language, ", ".join(missing)))
        stray = [key for key in said[language]["warnings"] if key not in keys]
        if stray or not said[language]["warnings"]:
            failed += 1
            print("FAILED: notes in %s for keys that are no cause of the core's: %r" % (language, stray))
    if set(said["en"]["warnings"]) != set(said["ru"]["warnings"]):
        failed += 1
        print("FAILED: the notes of a text that did not fit differ between the languages: %r, %r"
              % (said["en"]["warnings"], said["ru"]["warnings"]))
    if failed == 0:
        print("ok: %d causes of the core, each with words in English and Russian (%s)"
              % (len(keys), ", ".join(keys)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
