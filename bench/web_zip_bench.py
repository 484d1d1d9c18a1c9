#!/usr/bin/env python3
"""Times the page's "Download all outputs as one zip" on the output of a
generated CP866 text in headless Chromium: the file is converted through
the form, then the zip is made, timed from the click to its link, while a
long-task observer records every task of the page's thread of 50 ms or
more. The CRC-32 of the entry in the zip's central directory is compared
with that of the program's output. With --baseline, another build of the
page is timed the same way, round by round in turn.

    bench/web_zip_bench.py --page build-web/rowcap.html --build build-release [--baseline OTHER.html]
                           [--size 2048] [--rounds 1]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import browser, wait_done, wait_zip  # noqa: E402
from web_bench import generated_text  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402


def time_zip(driver, page, text, limit):
    """Returns (seconds of the zip, its longest task in ms, the tasks of
    50 ms or more, the entry's CRC-32 as the zip gives it)."""
    driver.get("file://" + os.path.abspath(page))
    driver.find_element(By.ID, "files").send_keys(text)
    field = driver.find_element(By.ID, "length")
    field.clear()
    field.send_keys(str(limit))
    driver.find_element(By.ID, "convert").click()
    wait_done(driver, 900)
    driver.execute_script("""
        window.long_tasks = [];
        new PerformanceObserver((list) => {
          for (const task of list.getEntries()) window.long_tasks.push(task.duration); }).observe({type: "longtask"});
        window.zip_began = performance.now();""")
    driver.find_element(By.ID, "make-zip").click()
    wait_zip(driver, 1800)
    return driver.execute_async_script("""
        const done = arguments[0];
        const seconds = (performance.now() - window.zip_began) / 1000;
        fetch(document.getElementById("zip-link").href).then((r) => r.blob()).then(async (zip) => {
          // The central directory's one entry lies before the end records.
          const tail = new Uint8Array(await zip.slice(Math.max(0, zip.size - 4096)).arrayBuffer());
          const view = new DataView(tail.buffer);
          let crc = null;
          for (let at = tail.length - 46; at >= 0; --at) {
            if (view.getUint32(at, true) === 0x02014B50) { crc = view.getUint32(at + 16, true); break; }
          }
          done([seconds, Math.max(0, ...window.long_tasks), window.long_tasks.length, crc, zip.size]);
        });""")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default="build-web/rowcap.html")
    parser.add_argument("--baseline", default=None, help="another build of the page to time beside it")
    parser.add_argument("--build", default="build-release", help="the build of the program")
    parser.add_argument("--size", type=int, default=2048, help="MiB of text")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--limit", type=int, default=80, help="the line length")
    parser.add_argument("--work", default=None, help="scratch folder")
    args = parser.parse_args()

    build, work, text = generated_text(args)
    with open(os.path.join(work, "console.log"), "wb") as log:
        subprocess.run([os.path.join(build, "rowcap"), "TEXT", str(args.limit)], cwd=work, stdout=log, check=True)
    crc = 0
    with open(os.path.join(work, "1TEXT"), "rb") as f:
        while True:
            block = f.read(16 << 20)
            if not block:
                break
            crc = zlib.crc32(block, crc)
    pages = {"this page": args.page}
    if args.baseline:
        pages["baseline"] = args.baseline
    load_before = " ".join(f"{x:.2f}" for x in os.getloadavg())
    results = {name: [] for name in pages}
    for _ in range(args.rounds):
        for name, page in pages.items():
            driver = browser()
            try:
                results[name].append(time_zip(driver, page, text, args.limit))
            finally:
                driver.quit()
    print(f"the zip of the output of {args.size} MiB of CP866 text at length {args.limit}, "
          f"{args.rounds} round(s) in turn; load average before: {load_before}, after: "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    for name, rounds in results.items():
        seconds = statistics.median(r[0] for r in rounds)
        longest = max(r[1] for r in rounds)
        tasks = sum(r[2] for r in rounds)
        same = all(r[3] == crc for r in rounds)
        size = rounds[0][4]
        print(f"  {name:10} {seconds:7.2f} s, {(args.size << 20) / seconds / 1e6:6.1f} MB/s of input, "
              f"zip of {size / 1e9:.2f} GB, longest task {longest:.0f} ms, {tasks} tasks of 50 ms or more, "
              f"entry's CRC-32 the program's: {'yes' if same else 'NO'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
