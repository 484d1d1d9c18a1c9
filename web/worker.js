// The page's worker: runs the program on one file after another for the
// form (web/runner.js, which the page puts before this script), posting
// {id, type: "progress", done, total} while the input is read, then the
// answer with {id, type: "done"} and kept, what the browser kept of the
// run's output and report as they read back.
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
  // time, from `at` to `total`, starting at `size` bytes and doubling up
  // to `largest`, and hands each over, in their order, as soon as it and
  // those before it are read, at most `ahead` more than the run has
  // taken, each taken one making room for the next. A read of a file
  // waits mostly for the browser, so up to `reading` of them are under
  // way at once.
  function read_ahead() {
    let file = null;
    let reading = 0;  // reads under way, of this file or the last
    const read_on = () => {
      while (file !== null && file.at < file.total && file.ahead > 0 && reading < file.reading) {
        const current = file;
        const from = current.at;
        const end = Math.min(current.total, from + current.size);
        current.at = end;
        current.size = Math.min(current.size * 2, current.largest);
        --current.ahead;
        ++reading;
        const read = current.blob.slice(from, end).arrayBuffer();
        read.then(() => {}, () => {}).then(() => {
          --reading;
          read_on();  // this file's next slice, or the next file's first
        });
        current.told = current.told.then(() => read).then((bytes) => {
          if (file === current) postMessage({id: current.id, bytes, expected: end - from}, [bytes]);
        }, (error) => {
          if (file !== current) return;
          postMessage({id: current.id, error: error && error.name || "Error"});
          file = null;
        });
      }
    };
    onmessage = (event) => {
      const message = event.data;
      if (message.blob) {
        file = Object.assign(message, {told: Promise.resolve()});
      } else if (file !== null && message.id === file.id) {
        if (message.stop) file = null;
        else ++file.ahead;
      }
      read_on();
    };
  }

  // Returns a worker of its own made of the script `main`, or null where
  // the browser makes none.
  function helper_worker(main) {
    try {
      const url = URL.createObjectURL(new Blob([`(${main.toString()})();`], {type: "text/javascript"}));
      const helper = new Worker(url);
      URL.revokeObjectURL(url);
      return helper;
    } catch (error) {
      return null;
    }
  }

  // The third worker's script: it makes a Blob of the bytes of each part
  // it is given, hands a whole part's buffer back to take another, and
  // gives the Blobs of the parts asked for, once.
  function make_blobs() {
    const made = new Map();  // part -> Blob
    onmessage = (event) => {
      const message = event.data;
      if (message.buffer) {
        made.set(message.part, new Blob([new Uint8Array(message.buffer, 0, message.size)]));
        if (message.size === message.buffer.byteLength) {
          postMessage({buffer: message.buffer}, [message.buffer]);
        }
      } else {
        postMessage({id: message.id, blobs: message.parts.map((part) => made.get(part))});
        for (const part of message.parts) made.delete(part);
      }
    };
  }

  // The makers of the Blobs of a run's output and console, as
  // blob_collector in web/runner.js takes them: a run's parts go to the
  // workers that make Blobs, two side by side, made once and kept, and
  // come back as Blobs once the run is over. Where they cannot be made,
  // the Blobs are made here.
  function blob_maker() {
    const helpers = [];
    let broken = false;
    let next_part = 0;
    let next_id = 1;
    const spare = [];        // buffers handed back, to take the next parts
    const asked = new Map(); // id -> resolve
    const start = () => {
      if (helpers.length > 0 || broken) return helpers.length > 0;
      for (let i = 0; i < 2; ++i) {
        const helper = helper_worker(make_blobs);
        if (helper === null) {
          helpers.forEach((made) => made.terminate());
          helpers.length = 0;
          broken = true;
          return false;
        }
        helper.onmessage = (event) => {
          const message = event.data;
          if (message.buffer) {
            if (spare.length < 4) spare.push(message.buffer);
          } else {
            asked.get(message.id)(message.blobs);
            asked.delete(message.id);
          }
        };
        helper.onerror = () => {
          broken = true;
          for (const resolve of asked.values()) resolve(null);
          asked.clear();
        };
        helpers.push(helper);
      }
      return true;
    };
    // Returns a promise of the Blobs of `parts`, all made by `helper`.
    const ask = (helper, parts) => new Promise((resolve) => {
      const id = next_id++;
      asked.set(id, resolve);
      helper.postMessage({id, parts});
    });
    return {
      part_size: 4 << 20,
      part(view) {
        if (!start()) return new Blob([view]);
        const part = next_part++;
        helpers[part % helpers.length].postMessage({part, buffer: view.buffer, size: view.length},
                                                   [view.buffer]);
        return part;
      },
      staging(size) {
        const buffer = spare.pop();
        return buffer && buffer.byteLength === size ? new Uint8Array(buffer) : new Uint8Array(size);
      },
      reuse(staging) {
        if (spare.length < 4 && staging.byteOffset === 0) spare.push(staging.buffer);
      },
      async blob(parts, type) {
        const theirs = parts.filter((part) => typeof part === "number");
        const made = new Map();  // part -> Blob
        if (theirs.length > 0) {
          const answers = await Promise.all(helpers.map((helper, i) =>
              ask(helper, theirs.filter((part) => part % helpers.length === i))));
          helpers.forEach((helper, i) => {
            const mine = theirs.filter((part) => part % helpers.length === i);
            mine.forEach((part, at) => made.set(part, answers[i] ? answers[i][at] : null));
          });
          if ([...made.values()].some((blob) => !(blob instanceof Blob))) {
            throw new Error("the worker that makes the Blobs failed");
          }
        }
        return new Blob(parts.map((part) => typeof part === "number" ? made.get(part) : part), {type});
      },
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
      start(blob, from, total, size) {
        if (broken) return false;
        if (helper === null) {
          helper = helper_worker(read_ahead);
          if (helper === null) {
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
        helper.postMessage({id, blob, at: from, total, size, largest: 16 << 20, ahead: 6, reading: 4});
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
  const maker = can_wait ? blob_maker() : null;
  let run = undefined;

  // Jobs run one after another: while one waits for a slice, the next
  // one's message may come. What the browser kept of a run's output and
  // report is read back while the next one runs, and the answers go to
  // the page in the jobs' order, with what was kept.
  let last = Promise.resolve();
  let told = Promise.resolve();
  // A job that fails fails the worker, as the page hears of it.
  self.onmessage = (event) => {
    const job = event.data;
    const ran = last.then(async () => {
      const core = await core_ready;
      if (run === undefined) run = feed ? waiting_run(core) : null;
      const report = (done, total) => self.postMessage({id: job.id, type: "progress", done, total});
      return run ? await rowcap_runner.run_job_waiting(core, job, report, run, feed, maker)
                 : rowcap_runner.run_job(core, job, report);
    });
    last = ran.catch(() => {});
    const checked = ran.then(async ({answer, transfer}) => {
      answer.kept = await rowcap_runner.what_was_kept(answer);
      return {answer, transfer};
    });
    told = told.then(() => checked).then(({answer, transfer}) => {
      self.postMessage(Object.assign({id: job.id, type: "done"}, answer), transfer);
    }, (error) => setTimeout(() => { throw error; }));
  };
})();
