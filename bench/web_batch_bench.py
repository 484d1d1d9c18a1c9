#!/usr/bin/python3
"""Times the page on a batch: a hundred files of 1 MiB against one file of
the same 100 MiB, from the click on Convert to the last result, and the
longest wait of the page meanwhile (a timer in it ticking every 10 ms).

    bench/web_batch_bench.py [--page build-web/rowcap.html] [--rounds 3]

Prints each round's figures and the best of them, and ends with status 1
where the best misses a bound: the hundred files at most twice the one
file's time, and no wait of the page longer than 200 ms. Figures move
with the machine and its load; the ratio holds best. Needs Chromium, its
driver and python3-selenium (Debian's, for the system python3).
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))

import web_test  # noqa: E402  the tests' browser and form helpers


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default="build-web/rowcap.html")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="rowcap-web-batch-")
    driver = web_test.browser()
    try:
        driver.get("file://" + os.path.abspath(args.page))
        paths, one = web_test.many_files(work)
        ones, manys, gaps = [], [], []
        for round_number in range(args.rounds):
            one_seconds, one_gap = web_test.timed_run(driver, [one], "80")
            many_seconds, many_gap = web_test.timed_run(driver, paths, "80")
            ones.append(one_seconds)
            manys.append(many_seconds)
            gaps.append(max(one_gap, many_gap))
            print("round %d: one file of 100 MiB %.2f s, 100 files of 1 MiB %.2f s, "
                  "longest wait of the page %.0f ms" % (round_number + 1, one_seconds, many_seconds, gaps[-1]))
        best_one, best_many, best_gap = min(ones), min(manys), min(gaps)
        ratio = best_many / best_one
        print("best: one file %.2f s, 100 files %.2f s, ratio %.2f (bound 2.00), "
              "longest wait %.0f ms (bound 200)" % (best_one, best_many, ratio, best_gap))
        return 0 if ratio <= 2 and best_gap <= 200 else 1
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
        for profile in web_test.profiles:
            shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
