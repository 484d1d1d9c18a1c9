#!/usr/bin/env python3
"""Times the page's conversion of a generated CP866 text in headless
Chromium against the program on the same file, its console into a file
as the page collects it too, and prints the ratios.

The text is given to the page through its file input and read into an
array there; then window.rowcap.convert is timed from the call to its
result, the caller's own reading left out. Rounds alternate between the
page and the programs, and the medians are compared.

    bench/web_bench.py --page build-web/rowcap.html --build build-release [--size 256] [--rounds 7]
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from web_test import browser  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402


def time_program(program, work, limit):
    """Returns the seconds of one run of `program TEXT limit > console.log`."""
    for name in ("1TEXT", "console.log"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    start = time.perf_counter()
    with open(os.path.join(work, "console.log"), "wb") as log:
        subprocess.run([program, "TEXT", str(limit)], cwd=work, stdout=log, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default="build-web/rowcap.html")
    parser.add_argument("--build", default="build-release", help="the build of the program")
    parser.add_argument("--size", type=int, default=256, help="MiB of text")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--limit", type=int, default=80, help="the line length")
    parser.add_argument("--work", default=None, help="scratch folder")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work or os.path.join(build, "web-bench-data"))
    os.makedirs(work, exist_ok=True)
    text = os.path.join(work, "TEXT")
    if not os.path.exists(text) or os.path.getsize(text) != args.size << 20:
        subprocess.run([os.path.join(build, "make_text"), text, str(args.size), "ordinary"], check=True)
    programs = {"threaded": os.path.join(build, "rowcap"),
                "single thread": os.path.join(build, "rowcap_single_thread")}

    driver = browser()
    try:
        driver.get("file://" + os.path.abspath(args.page))
        driver.find_element(By.ID, "files").send_keys(text)
        driver.execute_async_script("""
            const done = arguments[0];
            document.getElementById("files").files[0].arrayBuffer().then((b) => {
              window.bench_bytes = new Uint8Array(b); done(); });""")
        times = {"page": []}
        times.update({name: [] for name in programs})
        digest = None
        for _ in range(args.rounds):
            result = driver.execute_async_script("""
                const [limit, done] = arguments;
                const start = performance.now();
                window.rowcap.convert("TEXT", window.bench_bytes, String(limit)).then((r) => {
                  const seconds = (performance.now() - start) / 1000;
                  if (window.bench_digest) { done({seconds}); return; }
                  crypto.subtle.digest("SHA-256", r.output).then((d) => {
                    window.bench_digest = Array.from(new Uint8Array(d))
                        .map((x) => x.toString(16).padStart(2, "0")).join("");
                    done({seconds, digest: window.bench_digest, status: r.status});
                  });
                }, (e) => done({error: String(e)}));""", args.limit)
            if "error" in result:
                sys.exit("the page failed: " + result["error"])
            times["page"].append(result["seconds"])
            digest = result.get("digest", digest)
            for name, program in programs.items():
                times[name].append(time_program(program, work, args.limit))
    finally:
        driver.quit()

    with open(os.path.join(work, "1TEXT"), "rb") as f:
        same = hashlib.sha256(f.read()).hexdigest() == digest
    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"{args.size} MiB CP866 text, line length {args.limit}, median of {args.rounds} alternating rounds")
    for name, seconds in median.items():
        print(f"  {name:14} {seconds * 1000:8.1f} ms")
    print(f"  the page's output is the program's: {'yes' if same else 'NO'}")
    print("ratios")
    for name in programs:
        print(f"  page / {name:14} {median['page'] / median[name]:6.2f}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
