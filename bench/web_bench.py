#!/usr/bin/env python3
"""Times the page's conversion of a generated CP866 text in headless
Chromium against the program on the same file, its console into a file
as the page collects it too, and prints the ratios.

The text is given to the page through its file input a second before
the click, as a user chooses a file and then presses Convert, on a page
opened anew for every round (with --warm, on one page that has run
before). The form is timed
from the click on Convert to the download link of the output, and so are
its steps, watched from outside the page (the page's look at the file,
the worker's run, of which the time before the program's run (the first
slice), the program's run, reading in the worker, waiting for slices read
ahead, making Blobs there and the time after the run (the last Blobs and
their reading back), the answer's way to the page, and the page's
showing of the result); then window.rowcap.convert from the call to its
result, on the text read into an array beforehand. Beside them, the
browser's own steps that the form cannot avoid: reading the chosen file
into a worker in slices, 1 MiB one after another and 16 MiB three at
once, and handing the same bytes back from a worker as Blobs of 4 MiB.
Rounds alternate between the page and the programs, and the medians are
compared.

    bench/web_bench.py --page build-web/rowcap.html --build build-release [--size 256] [--rounds 7] [--warm]
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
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


# Watches the form's steps from outside the page: the page's worker is
# made with a watcher around it, and its script begins with one that adds
# up, inside the worker, the time spent reading the file, making Blobs and
# waiting for slices read by another thread. The page itself is unchanged.
watch_steps = """
  const marks = window.bench_marks = {};
  const Plain = window.Worker;
  window.Worker = class extends Plain {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => {
        if (event.data.type === "done") {
          marks.answered = performance.now();
          marks.inside = event.data.bench_steps;
        }
      });
    }
    postMessage(message, transfer) {
      if (message && message.type === "run") marks.posted = performance.now();
      super.postMessage(message, transfer);
    }
  };
  const script = document.getElementById("rowcap-worker");
  script.textContent = `
    (() => {
      const steps = {read: 0, blobs: 0, waiting: 0, program: 0, received: 0, started: 0, ended: 0};
      const now = () => performance.now();
      const Reader = FileReaderSync.prototype.readAsArrayBuffer;
      FileReaderSync.prototype.readAsArrayBuffer = function (blob) {
        const start = now();
        try { return Reader.call(this, blob); } finally { steps.read += now() - start; }
      };
      const PlainBlob = self.Blob;
      self.Blob = new Proxy(PlainBlob, {
        construct(target, args, made) {
          const start = now();
          try { return Reflect.construct(target, args, made); } finally { steps.blobs += now() - start; }
        },
      });
      if (WebAssembly.promising) {
        const promising = WebAssembly.promising;
        WebAssembly.promising = (f) => {
          const run = promising(f);
          return (...args) => {
            const start = steps.started = now();
            return run(...args).finally(() => { steps.ended = now(); steps.program += steps.ended - start; });
          };
        };
      }
      if (WebAssembly.Suspending) {
        const Suspending = WebAssembly.Suspending;
        WebAssembly.Suspending = function (f) {
          return new Suspending((...args) => {
            const result = f(...args);
            if (!(result instanceof Promise)) return result;
            const start = now();
            return result.then((value) => { steps.waiting += now() - start; return value; });
          });
        };
      }
      self.addEventListener("message", () => {
        for (const key of Object.keys(steps)) steps[key] = 0;
        steps.received = now();
      });
      const post = self.postMessage.bind(self);
      self.postMessage = (message, transfer) => {
        if (message && message.type === "done") {
          const done = now();
          message.bench_steps = Object.assign({}, steps, {run: done - steps.received,
                                                          before: steps.started - steps.received,
                                                          after: done - steps.ended});
        }
        post(message, transfer);
      };
    })();
  ` + script.textContent;
"""


def time_form(driver, text, limit):
    """Returns the seconds of the form from the click on Convert to the
    download link of the output, and of its steps: the page's part before
    the worker has the file, the worker's run (of which the time before
    and after the program's run, reading in the worker, making Blobs and
    waiting for slices read ahead), and the page's showing of the result."""
    driver.execute_script("document.getElementById('files').value = '';")
    driver.find_element(By.ID, "files").send_keys(text)
    field = driver.find_element(By.ID, "length")
    field.clear()
    field.send_keys(str(limit))
    time.sleep(1)  # the user moves to Convert
    return driver.execute_async_script("""
        const done = arguments[0];
        const watcher = new MutationObserver(() => {
          if (document.querySelector('a[download="1TEXT"][href^="blob:"]')) {
            watcher.disconnect();
            const end = performance.now();
            const marks = window.bench_marks;
            const inside = marks.inside;
            done({"form": (end - start) / 1000,
                  "before the worker": (marks.posted - start) / 1000,
                  "in the worker": inside.run / 1000,
                  "  before the run": inside.before / 1000,
                  "  the program's run": inside.program / 1000,
                  "  reading there": inside.read / 1000,
                  "  waiting for slices": inside.waiting / 1000,
                  "  making Blobs": inside.blobs / 1000,
                  "  after the run": inside.after / 1000,
                  "answer to the page": (marks.answered - marks.posted - inside.run) / 1000,
                  "showing the result": (end - marks.answered) / 1000});
          }
        });
        watcher.observe(document.getElementById("results"), {childList: true, subtree: true, attributes: true});
        const start = performance.now();
        document.getElementById("convert").click();""")


# A worker of the bench's own, not the page's: it reads the File it is
# given in slices of 1 MiB one after another, or in slices of 16 MiB three
# at once (as the page's second worker reads them), or makes Blobs of
# 4 MiB parts (the page's) of the bytes it holds.
step_worker = """
  let held = null;
  onmessage = async (event) => {
    const start = performance.now();
    const file = event.data.file;
    if (file && event.data.at_once) {
      held = new Uint8Array(file.size);
      const size = 16 << 20;
      const reads = [];
      let at = 0;
      while (at < file.size || reads.length > 0) {
        while (reads.length < 3 && at < file.size) {
          const from = at;
          reads.push(file.slice(from, from + size).arrayBuffer().then((bytes) => held.set(new Uint8Array(bytes), from)));
          at += size;
        }
        await reads.shift();
      }
      postMessage({read: performance.now() - start});
    } else if (file) {
      const reader = new FileReaderSync();
      held = new Uint8Array(file.size);
      for (let at = 0; at < file.size; at += 1 << 20) {
        held.set(new Uint8Array(reader.readAsArrayBuffer(file.slice(at, at + (1 << 20)))), at);
      }
      postMessage({read: performance.now() - start});
    } else {
      const parts = [];
      for (let at = 0; at < held.length; at += 4 << 20) parts.push(new Blob([held.subarray(at, at + (4 << 20))]));
      const blob = new Blob(parts);
      postMessage({blob, made: performance.now()});
    }
  };
"""


def time_steps(driver, at_once):
    """Returns the seconds of reading the chosen file into a worker, a
    slice at a time or with `at_once` three at once, and of handing it
    back from there as Blobs, until the page holds them."""
    return driver.execute_async_script("""
        const [source, at_once, done] = arguments;
        const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
        const worker = new Worker(url);
        const file = document.getElementById("files").files[0];
        let read = 0, start = 0;
        worker.onmessage = (event) => {
          if (event.data.read !== undefined) {
            read = event.data.read / 1000;
            start = performance.now();
            worker.postMessage({back: true});
          } else {
            const back = (performance.now() - start) / 1000;
            worker.terminate();
            URL.revokeObjectURL(url);
            done([read, back]);
          }
        };
        worker.postMessage({file, at_once});""", step_worker, at_once)


def generated_text(args):
    """Returns (the build folder, the scratch folder, the text's path) of
    `args` (--build, --work, --size), making the text where it is not
    there at its size yet."""
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work or os.path.join(build, "web-bench-data"))
    os.makedirs(work, exist_ok=True)
    text = os.path.join(work, "TEXT")
    if not os.path.exists(text) or os.path.getsize(text) != args.size << 20:
        subprocess.run([os.path.join(build, "make_text"), text, str(args.size), "ordinary"], check=True)
    return build, work, text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default="build-web/rowcap.html")
    parser.add_argument("--build", default="build-release", help="the build of the program")
    parser.add_argument("--size", type=int, default=256, help="MiB of text")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--limit", type=int, default=80, help="the line length")
    parser.add_argument("--work", default=None, help="scratch folder")
    parser.add_argument("--warm", action="store_true",
                        help="time the form on one page, which has run before, not on a page opened anew")
    args = parser.parse_args()

    build, work, text = generated_text(args)
    programs = {"threaded": os.path.join(build, "rowcap"),
                "single thread": os.path.join(build, "rowcap_single_thread")}

    load_before = " ".join(f"{x:.2f}" for x in os.getloadavg())
    driver = browser()

    def open_page():
        driver.get("file://" + os.path.abspath(args.page))
        driver.execute_script(watch_steps)

    try:
        open_page()
        if args.warm:
            time_form(driver, text, args.limit)  # the page runs once before the rounds
        times = {}
        digest = None
        for _ in range(args.rounds):
            if not args.warm:
                open_page()
            for name, seconds in time_form(driver, text, args.limit).items():
                times.setdefault(name, []).append(seconds)
            times.setdefault("page", [])
            for name in ("read into a worker", "read three at once", "hand back as Blobs"):
                times.setdefault(name, [])
            read, back = time_steps(driver, False)
            times["read into a worker"].append(read)
            times["hand back as Blobs"].append(back)
            times["read three at once"].append(time_steps(driver, True)[0])
            driver.execute_async_script("""
                const done = arguments[0];
                if (window.bench_bytes) { done(); return; }
                document.getElementById("files").files[0].arrayBuffer().then((b) => {
                  window.bench_bytes = new Uint8Array(b); done(); });""")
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
                times.setdefault(name, []).append(time_program(program, work, args.limit))
    finally:
        driver.quit()

    with open(os.path.join(work, "1TEXT"), "rb") as f:
        same = hashlib.sha256(f.read()).hexdigest() == digest
    # The form's steps in the order they are taken, then the rest.
    order = ["form", "before the worker", "in the worker", "  before the run", "  the program's run", "  reading there",
             "  waiting for slices", "  making Blobs", "  after the run", "answer to the page", "showing the result"]
    names = [name for name in order if name in times] + [name for name in times if name not in order]
    median = {name: statistics.median(times[name]) for name in names}
    print(f"{args.size} MiB CP866 text, line length {args.limit}, median of {args.rounds} alternating rounds, "
          f"{'one page that ran before' if args.warm else 'a page opened anew each round'}, "
          f"the file chosen a second before the click")
    print(f"load average before: {load_before}, after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    labels = {"form": "form, click to link", "page": "convert",
              "read into a worker": "reading alone, 1 MiB", "read three at once": "reading, 3 at once",
              "hand back as Blobs": "Blobs alone"}
    print("the form's steps (the medians of each, which need not add up to the form's)")
    for name, seconds in median.items():
        if name == "page":
            print("the browser's own steps and the page's convert")
        if name in programs and name == next(iter(programs)):
            print("the program on the same file")
        print(f"  {labels.get(name, name):24} {seconds * 1000:8.1f} ms")
    print(f"  the page's output is the program's: {'yes' if same else 'NO'}")
    print("ratios")
    for name in programs:
        print(f"  form / {name:14} {median['form'] / median[name]:6.2f}")
        print(f"  convert / {name:11} {median['page'] / median[name]:6.2f}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
