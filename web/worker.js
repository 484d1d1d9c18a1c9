// The page's worker: runs the program on one file after another for the
// form (web/runner.js, which the page puts before this script), posting
// {id, type: "progress", done, total} while the input is read, then the
// answer with {id, type: "done"}.
//
// Where the browser can suspend WebAssembly while a promise is pending
// (WebAssembly.Suspending and WebAssembly.promising), the core's reads of
// a large file wait for slices that a second worker reads ahead and hands
// over, so that reading the next slice overlaps the run; elsewhere the
// core's worker reads each slice itself, between the run's steps.
(() => {
  "use strict";  // the script this runs in begins with the runner
  const can_wait = typeof WebAssembly.Suspending === "function" &&
      typeof WebAssembly.promising === "function";

  // Returns a promise of the core whose host_read may return a promise,
  // on which the run then waits: the core's script instantiates its
  // WebAssembly with that one import wrapped.
  function make_core() {
    if (!can_wait) return createRowcapCore({print: () => {}, printErr: () => {}});
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = (binary, imports) => {
      WebAssembly.instantiate = instantiate;
      for (const table of Object.values(imports)) {
        for (const key of Object.keys(table)) {
          if (typeof table[key] === "function" && table[key].name === "host_read") {
            table[key] = new WebAssembly.Suspending(table[key]);
          }
        }
      }
      return instantiate(binary, imports);
    };
    return createRowcapCore({print: () => {}, printErr: () => {}});
  }

  // Returns the core's rowcap_run as WebAssembly exports it, made to
  // return a promise, or null where it cannot be found: the core's script
  // calls it through a function that names it among the exports.
  function waiting_run(core) {
    const named = /\["asm"\]\["([^"]+)"\]/.exec(String(core._rowcap_run));
    const run = named ? core.asm[named[1]] : core._rowcap_run;
    try {
      return WebAssembly.promising(run);
    } catch (error) {
      return null;  // not an export of WebAssembly
    }
  }

  // The second worker's script: it reads the slices of one file at a
  // time, from `from` to `total`, starting at `size` bytes and doubling
  // up to `largest`, and hands each over as soon as it is read, at most
  // `ahead` more than the run has taken, each taken one making room for
  // the next.
  function read_ahead() {
    const reader = new FileReaderSync();
    let file = null;
    const read_on = () => {
      while (file !== null && file.at < file.total && file.ahead > 0) {
        const end = Math.min(file.total, file.at + file.size);
        let bytes;
        try {
          bytes = reader.readAsArrayBuffer(file.blob.slice(file.at, end));
        } catch (error) {
          postMessage({id: file.id, error: error && error.name || "Error"});
          file = null;
          return;
        }
        postMessage({id: file.id, bytes, expected: end - file.at}, [bytes]);
        file.at = end;
        file.size = Math.min(file.size * 2, file.largest);
        --file.ahead;
      }
    };
    onmessage = (event) => {
      const message = event.data;
      if (message.blob) {
        file = message;
      } else if (file !== null && message.id === file.id) {
        if (message.stop) file = null;
        else ++file.ahead;
      }
      read_on();
    };
  }

  // The slices of the file being run, as make_host in web/runner.js takes
  // them; the second worker is made once and kept.
  function slice_feed() {
    let helper = null;
    let id = 0;
    let fed = [];           // slices handed over and not yet taken
    let waiting = null;     // the run's wait for the next one
    let broken = false;     // the second worker failed: the run reads alone
    const give = (slice) => {
      if (waiting === null) {
        fed.push(slice);
      } else {
        const resolve = waiting;
        waiting = null;
        resolve(slice);
      }
    };
    return {
      start(blob, from, total) {
        if (broken) return false;
        if (helper === null) {
          try {
            const source = `(${read_ahead.toString()})();`;
            const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
            helper = new Worker(url);
            URL.revokeObjectURL(url);
          } catch (error) {
            broken = true;
            return false;
          }
          helper.onmessage = (event) => {
            if (event.data.id === id) give(event.data);
          };
          helper.onerror = () => {
            broken = true;
            give({error: "Error"});
          };
        }
        ++id;
        fed = [];
        helper.postMessage({id, blob, at: from, total, size: 2 << 20, largest: 16 << 20, ahead: 3});
        return true;
      },
      next() {
        helper.postMessage({id});  // the run takes one: the next may be read
        if (fed.length > 0) return fed.shift();
        if (broken) return {error: "Error"};
        return new Promise((resolve) => waiting = resolve);
      },
      stop() {
        if (helper !== null) helper.postMessage({id, stop: true});
        fed = [];
        waiting = null;
      },
    };
  }

  const core_ready = make_core();
  const feed = can_wait ? slice_feed() : null;
  let run = undefined;

  // Jobs run one after another: while one waits for a slice, the next
  // one's message may come.
  let last = Promise.resolve();
  // A job that fails fails the worker, as the page hears of it.
  self.onmessage = (event) => {
    const job = event.data;
    last = last.then(async () => {
      const core = await core_ready;
      if (run === undefined) run = feed ? waiting_run(core) : null;
      const report = (done, total) => self.postMessage({id: job.id, type: "progress", done, total});
      const {answer, transfer} = run
          ? await rowcap_runner.run_job_waiting(core, job, report, run, feed)
          : rowcap_runner.run_job(core, job, report);
      self.postMessage(Object.assign({id: job.id, type: "done"}, answer), transfer);
    }).catch((error) => setTimeout(() => { throw error; }));
  };
})();
