#!/usr/bin/env python3
"""Holds the core and the page to the contract between them: every member
of `Module.rowcapHost` that the core's C++ calls (its back end and its
entry) is declared in web/run/host.js and made by its make_host (run in
headless Chromium with the core and the runner the page holds), and the
page's words (web/page/words.js, read in node) hold a text for every
cause the core lists, in English and in Russian, and the notes of a text
that the way of counting did not fit for keys of the core's causes only,
in both languages alike.

    tests/web/web_host_contract_test.py CORE_JS RUNNER_JS SOURCE_FOLDER
"""

import json
import os
import re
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

# Gives the core's keys of its causes, and what make_host makes of each
# member the core calls: "function", "object", or "missing".
BROWSER = """
const [members, done] = arguments;
createRowcapCore({print: () => {}, printErr: () => {}}).then((core) => {
  const host = rowcap_runner.make_host(core, {name: "A.TXT", length: "5", bytes: new Uint8Array(1)}, () => {});
  const made = {};
  for (const member of members) made[member] = member in host ? typeof host[member] : "missing";
  done({keys: rowcap_runner.cause_keys(core), made});
}, (error) => done("error: " + error));
"""

# What the core's C++ does with each member: calls it, reads it, or sets it.
USE = re.compile(r"Module\.rowcapHost\.(\w+)\s*(\(|=(?!=))?")


def members_used(source):
    """Returns {member: "call", "read" or "set"} of the core's C++."""
    used = {}
    for name in ("src/system/system_browser.cc", "web/entry.cc"):
        with open(os.path.join(source, name), encoding="utf-8") as f:
            for member, how in USE.findall(f.read()):
                used[member] = "call" if how == "(" else "set" if how else "read"
    return used


def main():
    core_js, runner_js, source = sys.argv[1:4]
    failed = 0
    used = members_used(source)
    with open(os.path.join(source, "web/run/host.js"), encoding="utf-8") as f:
        contract = f.read()
    declared = set(re.findall(r"^//   (\w+)", contract, re.M))
    undeclared = sorted(set(used) - declared)
    if len(used) < 8 or undeclared:
        failed += 1
        print("FAILED: members the core uses that web/run/host.js does not declare: %r (of %r)"
              % (undeclared, sorted(used)))

    words_js = os.path.join(source, "web/page/words.js")
    said = json.loads(subprocess.run(["node", "--input-type=module", "-e", WORDS, os.path.abspath(words_js)],
                                     check=True, capture_output=True, text=True).stdout)
    work = tempfile.mkdtemp(prefix="rowcap-web-contract-")
    driver = None
    try:
        page = os.path.join(work, "contract.html")
        with open(core_js, encoding="utf-8") as f, open(runner_js, encoding="utf-8") as g, \
                open(page, "w", encoding="utf-8") as out:
            out.write("<!DOCTYPE html><meta charset=\"utf-8\"><title>contract</title><script>\n"
                      + f.read() + "\n" + g.read() + "\n</script>\n")
        driver = browser()
        driver.get("file://" + page)
        seen = driver.execute_async_script(BROWSER, sorted(used))
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)
        for profile in profiles:
            shutil.rmtree(profile, ignore_errors=True)
    if not isinstance(seen, dict):
        print("FAILED: the core did not start (%r)" % (seen,))
        return 1

    # A member the core calls is a function of the host's; one it reads is
    # there; one it sets is there to be set, as the answer takes it.
    for member, how in sorted(used.items()):
        made = seen["made"][member]
        if made == "missing" or (how == "call") != (made == "function"):
            failed += 1
            print("FAILED: the core %ss %s, which make_host makes as %s" % (how, member, made))

    keys = seen["keys"]
    if len(keys) < 10:
        failed += 1
        print("FAILED: the core listed no causes (%r)" % (keys,))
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
        print("ok: the core's %d members of the host (%s) are declared and made"
              % (len(used), ", ".join(sorted(used))))
        print("ok: %d causes of the core, each with words in English and Russian (%s)"
              % (len(keys), ", ".join(keys)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
