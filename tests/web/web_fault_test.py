#!/usr/bin/env python3
"""Runs the page's core built with the tests' plan of failures in headless
Chromium, on a test page that holds that core and the page's runner, and
requires what a run whose read, write or close fails shows: the whole
report of what was read, the failure's line on the console, its cause on
standard error, status 1, and the output as far as it was written. The
page that users get holds no plan; this core is built for the test alone.

    tests/web/web_fault_test.py FAULTS_CORE_JS RUNNER_JS
"""

import base64
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from fault_runs import failed_runs, judge, summary  # noqa: E402
from web_test import browser  # noqa: E402

BLOCK = 64 * 1024  # the reader's block
DATA = b"abc\n" * 20000  # more than one block
# The errnos of the page's C library.
EIO, ENOSPC, EACCES = 29, 51, 2

RUN = """
const done = arguments[arguments.length - 1];
const cases = arguments[0];
const data = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
const b64 = (bytes) => {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return btoa(text);
};
(async () => {
  const core = await createRowcapCore({print: () => {}, printErr: () => {}});
  const results = [];
  for (const c of cases) {
    const name = new TextEncoder().encode(c.call);
    const at = core._malloc(name.length + 1);
    core.HEAPU8.set(name, at);
    core.HEAPU8[at + name.length] = 0;
    const planned = core._rowcap_plan_failure(at, c.use, c.error);
    core._free(at);
    const job = {name: "A.TXT", length: "5", flag: null, bytes: data};
    const {answer} = rowcap_runner.run_job(core, job, () => {});
    results.push({planned, status: answer.status, console: b64(answer.console),
                  errors: b64(answer.errors), output: answer.output ? b64(answer.output) : null});
  }
  done(JSON.stringify(results));
})().catch((error) => done("error: " + error));
"""


def cases():
    """(name, plan, console, standard error, output) of each run."""
    return failed_runs(DATA, BLOCK, {"read": {"call": "read", "use": 2, "error": EIO},
                                     "write": {"call": "write", "use": 1, "error": ENOSPC},
                                     "close": {"call": "close", "use": 2, "error": EACCES}},
                       {"read": "I/O error", "write": "No space left on device",
                        "close": "Permission denied"}, "\n")


def main():
    core_js, runner_js = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="rowcap-web-faults-")
    driver = None
    try:
        with open(core_js, encoding="utf-8") as f:
            core = f.read()
        with open(runner_js, encoding="utf-8") as f:
            runner = f.read()
        page = os.path.join(work, "faults.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><meta charset=\"utf-8\"><title>faults</title><script>\n"
                    + core + "\n" + runner + "\n</script>\n")
        table = cases()
        driver = browser()
        driver.set_script_timeout(120)
        driver.get("file://" + page)
        answer = driver.execute_async_script(RUN, [plan for _, plan, _, _, _ in table],
                                             base64.b64encode(DATA).decode())
        if not answer.startswith("["):
            print("FAILED: the runs did not end: " + answer)
            return 1
        results = []
        for case, got in zip(table, json.loads(answer)):
            status_fault = None
            if got["planned"] != 1:
                status_fault = "the plan was refused"
            elif got["status"] != 1:
                status_fault = "status %d, not 1" % got["status"]
            output = None if got["output"] is None else base64.b64decode(got["output"])
            results.append(judge(case, status_fault, base64.b64decode(got["console"]),
                                 base64.b64decode(got["errors"]), output))
        return summary(results)
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
