// The runner of the program, compiled to WebAssembly, on one file as if in
// a folder that holds only that file, with its console redirected to a
// file: the page runs it on its own thread for window.rowcap.convert,
// and its worker for the form. The program's system calls reach the host
// below (src/system/system_browser.cc): the input comes from a whole array
// or, a slice at a time, from a Blob; the output, the console and
// standard error are collected as whole arrays or as Blob parts.
//
// A job: {id, name, length, flag (or null), encoding ("bytes", the
// default, "utf8" for --utf8, or "auto" for --utf8 where the input's start
// is UTF-8 text), bytes (an ArrayBuffer or a Uint8Array, whole) or blob
// (a Blob, read in slices) with the size and, where it could not be read,
// the reason the page saw (as readError has it), and keep (bytes of the
// output's and the console's first part to send back beside Blobs, and of
// the console within which the changes are noted)}.

const rowcap_runner = (() => {
  "use strict";  // the script this runs in begins with the core's own code
  const EIO = 29;  // the errnos the program's C library gives, as WebAssembly has them
  // Large parts, so that each copy is made once in few calls: the bytes
  // of one Blob part, and of one slice of a Blob read.
  const blob_part = 16 << 20;
  const read_slice = 16 << 20;
  // The first slice, where the slices are read ahead by another thread:
  // small, so that the run starts at once.
  const first_fed_slice = 1 << 20;

  // Returns the UTF-8 bytes of `text`.
  function utf8(text) {
    return new TextEncoder().encode(text);
  }

  // The byte of each character above 127 that CP866 has.
  const cp866_bytes = new Map();
  {
    const decoded = new TextDecoder("ibm866").decode(Uint8Array.from({length: 128}, (_, i) => 128 + i));
    for (let i = 0; i < 128; ++i) cp866_bytes.set(decoded[i], 128 + i);
  }

  // Returns the bytes of the name `text` as the program gets it: CP866,
  // as DOS has names, where each of its characters has a CP866 form, and
  // UTF-8 where one has none; {bytes, utf8 (true for UTF-8)}.
  function name_bytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      const byte = c < 128 ? c : cp866_bytes.get(text[i]);
      if (byte === undefined) return {bytes: utf8(text), utf8: true};
      bytes[i] = byte;
    }
    return {bytes, utf8: false};
  }

  // The most names of a run whose places in the report are kept: a run
  // writes its input's name and its output's, each once or twice.
  const most_names = 16;

  // Returns a collector of bytes into one array that grows by doubling,
  // starting at `capacity` bytes, up to `limit` bytes; add returns false
  // for bytes past it, or past what the browser can give an array.
  function array_collector(capacity, limit = Infinity) {
    let bytes = new Uint8Array(Math.max(Math.min(capacity, limit), 1024));
    let used = 0;
    return {
      too_large: false,
      add(view) {
        if (used + view.length > limit) {
          this.too_large = true;
          return false;
        }
        if (used + view.length > bytes.length) {
          let size = bytes.length;
          while (used + view.length > size) size *= 2;
          let larger;
          try {
            larger = new Uint8Array(Math.min(size, limit));
          } catch (error) {
            this.too_large = true;
            return false;
          }
          larger.set(bytes.subarray(0, used));
          bytes = larger;
        }
        bytes.set(view, used);
        used += view.length;
        return true;
      },
      size() { return used; },
      result() { return bytes.subarray(0, used); },
    };
  }

  // The line that stands in a report, kept as its beginning and its end,
  // for the bytes left out between them: CP866 with CR LF, as the report.
  function left_out_line(bytes) {
    const text = `\r\n[... ${bytes} байт отчёта пропущено: он слишком велик, чтобы браузер хранил его целиком ...]\r\n`;
    const cp866 = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      // The Cyrillic letters here: А-п at 0x80-0xAF, р-я at 0xE0-0xEF, ё at 0xF1.
      cp866[i] = c < 128 ? c : c === 0x451 ? 0xF1 : c >= 0x440 ? c - 0x440 + 0xE0 : c - 0x410 + 0x80;
    }
    return cp866;
  }

  // Returns a collector of bytes into Blob parts of `blob_part` bytes, which
  // also keeps the first `keep` bytes and the last 4 KiB. Past `limit`
  // bytes it keeps only the lines that end within it and, at the end, the
  // whole lines of the last 4 KiB, with a line between them that tells
  // how much was left out. Where `maker` is given (see web/worker.js), the
  // full parts go to it to be made into Blobs on another thread: its
  // part(view) takes the bytes of `view` and the buffer they lie in, and
  // returns what stands for the part until its blob(parts, type) gives a
  // promise of the Blob of them all; its staging(size) gives the array that
  // takes the next part, its reuse(staging) takes back one whose bytes are
  // no longer needed, and its part_size is the bytes of a part, fewer
  // than here, so that the parts go on while the run writes and few are
  // left to make when it ends.
  function blob_collector(keep, limit = Infinity, maker = null) {
    const parts = [];
    const part_size = maker ? maker.part_size : blob_part;
    // The staging grows by doubling up to a part, so that a small file
    // costs little; a maker's is a whole part, one that an earlier run
    // used where it can.
    let staging = maker ? maker.staging(part_size) : new Uint8Array(64 * 1024);
    let staged = 0;
    let total = 0;
    let kept = 0;          // bytes in the parts and the staging
    let cut = false;       // the limit was reached
    let cut_out = 0;       // bytes left out, once the result is made
    const head = new Uint8Array(keep);
    let head_size = 0;
    let tail = new Uint8Array(0);
    const stage = (view) => {
      // A full staging becomes a part only when more comes, so that the
      // last bytes kept are still at hand when the limit cuts them.
      let at = 0;
      while (at < view.length) {
        if (staged === staging.length && staging.length < part_size) {
          const larger = new Uint8Array(Math.min(part_size, staging.length * 2));
          larger.set(staging);
          staging = larger;
        } else if (staged === staging.length && maker) {
          parts.push(maker.part(staging));
          staging = maker.staging(part_size);
          staged = 0;
        } else if (staged === staging.length) {
          // A Blob copies its bytes: the same staging takes the next part,
          // its memory already at hand.
          parts.push(new Blob([staging]));
          staged = 0;
        }
        const take = Math.min(staging.length - staged, view.length - at);
        staging.set(view.subarray(at, at + take), staged);
        staged += take;
        at += take;
      }
      kept += view.length;
    };
    return {
      add(view) {
        if (head_size < keep) {
          const take = Math.min(keep - head_size, view.length);
          head.set(view.subarray(0, take), head_size);
          head_size += take;
        }
        const last = new Uint8Array(Math.min(4096, tail.length + view.length));
        const from_view = Math.min(view.length, last.length);
        last.set(tail.subarray(tail.length - (last.length - from_view)), 0);
        last.set(view.subarray(view.length - from_view), last.length - from_view);
        tail = last;
        total += view.length;
        if (cut) return;
        if (kept + view.length <= limit) {
          stage(view);
          return;
        }
        // The limit is reached: what is kept ends with the last line end
        // before it, which lies in the bytes being staged.
        cut = true;
        stage(view.subarray(0, limit - kept));
        const end = staging.subarray(0, staged).lastIndexOf(10);
        const dropped = end < 0 ? staged : staged - (end + 1);
        staged -= dropped;
        kept -= dropped;
      },
      size() { return total; },
      head() { return head.slice(0, head_size); },
      tail() { return tail; },  // once the result is made, the bytes it ends with
      cut() { return cut; },
      // Returns the bytes that the result holds, and of those left out.
      kept() { return kept; },
      left_out() { return cut_out; },
      // Returns the Blob, or with a maker a promise of it.
      result() {
        // A result of one part is made here, with no wait for another
        // thread; the last of many goes where the others went.
        const last = staging.subarray(0, staged);
        if (maker && parts.length > 0) {
          if (staged > 0) parts.push(maker.part(last));
        } else {
          if (staged > 0) parts.push(new Blob([last]));
          // The Blob has copied its bytes: the staging may take the next
          // run's.
          if (maker) maker.reuse(staging);
        }
        staged = 0;
        if (cut) {
          const first_line = tail.indexOf(10) + 1;
          const ending = tail.subarray(first_line);
          const line = left_out_line(total - kept - ending.length);
          parts.push(new Blob([line]), new Blob([ending]));
          kept += line.length + ending.length;
          cut_out = total - kept + line.length;
          tail = ending.slice();  // what the result ends with
        }
        const type = "application/octet-stream";
        return maker ? maker.blob(parts, type) : new Blob(parts, {type});
      },
    };
  }

  // Returns the host that the program's system calls reach for `job`, whose
  // progress goes to `report(done, total)`. A Blob's slices come from
  // `feed` where there is one (see web/worker.js): its start(blob, from,
  // total, size) has them read ahead from `from` on, the first of `size`
  // bytes, and its next() gives the next as {bytes, expected (the bytes
  // asked for)} or {error}, or a promise of it, on which the run waits;
  // its stop() lets them go. The form's Blobs are made by `maker` where
  // there is one (as blob_collector takes it).
  function make_host(core, job, report, feed = null, maker = null) {
    const whole = !job.bytes ? null : job.bytes instanceof Uint8Array ? job.bytes : new Uint8Array(job.bytes);
    const blob = job.blob || null;
    const total = whole ? whole.length : blob.size;
    const reader = blob ? new FileReaderSync() : null;
    let position = 0;        // bytes of the input read so far
    let slice = null;        // the slice of the Blob being read
    let slice_at = 0;        // how much of it is read
    let last_report = 0;     // when progress was last reported
    let next_report = 0;     // the position at which it is reported again
    let first_fed = null;    // the first slice as the feed gave it, before the run
    // The form's jobs (those with a `keep`) collect into Blobs, convert's
    // into arrays.
    const form = job.keep !== undefined;
    const collect = (capacity, limit) => form ? blob_collector(job.keep, limit, maker)
                                              : array_collector(capacity, limit);
    const name = name_bytes(job.name);
    let name_start = 0;      // where in the console the name being written began
    const host = {
      whole,
      nameBytes: name.bytes,
      nameUtf8: name.utf8,
      // Room in advance, which costs nothing until it is written: a
      // report runs to a fraction of its input.
      console: collect((total >> 2) + 65536, job.reportLimit),
      errors: array_collector(256),
      output: null,
      openInput() {
        // A file that changed or went away since it was chosen reads short,
        // or not at all, or comes with another size: each is a file the
        // browser cannot read. Its first slice is read here, or was read
        // by the feed before the run (see read_first), and is the first
        // that read gives.
        if (job.unreadable) {
          host.readError = job.unreadable;
          return EIO;
        }
        if (!blob) return 0;
        if (job.size !== undefined && job.size !== total) {
          host.readError = "changed_before";
          return EIO;
        }
        let first = first_fed;
        if (first === null) {
          const size = Math.min(total, read_slice);
          try {
            first = {bytes: reader.readAsArrayBuffer(blob.slice(0, size)), expected: size};
          } catch (error) {
            first = {error: error && error.name || "Error"};
          }
        }
        first_fed = null;
        if (first.error !== undefined) {
          host.readError = first.error;
          return EIO;
        }
        if (first.bytes.byteLength !== first.expected) {
          host.readError = "changed_before";
          return EIO;
        }
        slice = new Uint8Array(first.bytes);
        slice_at = 0;
        return 0;
      },
      // The changes whose report lines lie in the console's first `keep`
      // bytes, as the run tells them, four numbers each: the kind (0 a
      // break, 1 a replacement), the byte replaced, and where it starts in
      // the output and in the console. One array of numbers goes to the
      // page with no copy, where as many records would be copied one by one.
      changes: new Float64Array(256),
      change_count: 0,
      // Returns false once a change lies past them, to hear of no more.
      change(kind, was, output_collected, console_collected) {
        const console_at = host.console.size() + console_collected;
        if (console_at >= (job.keep || 0)) return false;
        let at = host.change_count * 4;
        if (at === host.changes.length) {
          const larger = new Float64Array(at * 2);
          larger.set(host.changes);
          host.changes = larger;
        }
        host.changes[at++] = kind;
        host.changes[at++] = was;
        host.changes[at++] = host.output.size() + output_collected;
        host.changes[at] = console_at;
        ++host.change_count;
        return true;
      },
      // Where the names the run wrote stand in the console's first `keep`
      // bytes, as the run tells them: {start, end} of the bytes of each.
      names: [],
      name(at_end, console_collected) {
        const console_at = host.console.size() + console_collected;
        if (!at_end) {
          name_start = console_at;
        } else if (name_start < (job.keep || 0) && host.names.length < most_names) {
          host.names.push({start: name_start, end: console_at});
        }
      },
      // Has the feed, where there is one, read the Blob's slices from its
      // start on, and returns a promise of the first, which openInput takes:
      // the next ones are read meanwhile, the run's first bytes with them.
      async read_first() {
        if (!blob || !feed || total === 0 || job.unreadable) return;
        if (job.size !== undefined && job.size !== total) return;  // openInput tells it
        if (!feed.start(blob, 0, total, Math.min(total, first_fed_slice))) {
          feed = null;
          return;
        }
        first_fed = await feed.next();
      },
      // Returns the first bytes of the input on which the core judges
      // whether it is UTF-8 text (`window` of them, or all of a shorter
      // one), or null where they cannot be read: openInput then tells why.
      start(window) {
        if (whole) return whole.subarray(0, window);
        if (first_fed !== null) {
          const bytes = first_fed.bytes;
          return bytes ? new Uint8Array(bytes, 0, Math.min(window, bytes.byteLength)) : null;
        }
        try {
          return new Uint8Array(reader.readAsArrayBuffer(blob.slice(0, window)));
        } catch (error) {
          return null;
        }
      },
      results: null,
      createOutput() {
        // Room for the output in advance, which costs nothing until it is
        // written: CR before each line feed and a break now and then take
        // little more than the input, tabs more.
        host.output = collect(total + (total >> 1) + 65536);
        return 0;
      },
      read(into, size) {
        if (!whole && (slice === null || slice_at === slice.length) && position < total && feed) {
          const next = feed.next();
          return next instanceof Promise ? next.then((fed) => take_fed(fed, into, size))
                                         : take_fed(next, into, size);
        }
        return copy_read(into, size);
      },
      write(fd, from, size) {
        const view = core.HEAPU8.subarray(from, from + size);
        const to = fd === 1 ? host.console : fd === 2 ? host.errors : fd === 4 ? host.output : null;
        if (to === null) return 8;  // EBADF
        return to.add(view) === false ? EIO : 0;
      },
      close() {},
    };
    // Takes the slice that the feed gave as the one being read, and reads
    // from it as read does; a slice shorter than asked for is a file that
    // changed while it was read.
    const take_fed = (fed, into, size) => {
      if (fed.error !== undefined) {
        host.readError = fed.error;
        return -EIO;
      }
      if (fed.bytes.byteLength !== fed.expected) {
        host.readError = "changed_while";
        return -EIO;
      }
      slice = new Uint8Array(fed.bytes);
      slice_at = 0;
      return copy_read(into, size);
    };
    // Puts at most `size` bytes of the input at `into`, reading its next
    // slice here where none is left; returns their count, or a negative
    // errno.
    const copy_read = (into, size) => {
      let done = 0;
      if (whole) {
        done = Math.min(size, whole.length - position);
        core.HEAPU8.set(whole.subarray(position, position + done), into);
      } else {
        if (slice === null || slice_at === slice.length) {
          if (position >= total) return 0;
          const end = Math.min(total, position + read_slice);
          try {
            slice = new Uint8Array(reader.readAsArrayBuffer(blob.slice(position, end)));
          } catch (error) {
            host.readError = error && error.name || "Error";
            return -EIO;
          }
          if (slice.length !== end - position) {
            host.readError = "changed_while";
            return -EIO;
          }
          slice_at = 0;
        }
        done = Math.min(size, slice.length - slice_at);
        core.HEAPU8.set(slice.subarray(slice_at, slice_at + done), into);
        slice_at += done;
      }
      position += done;
      // Progress every 50 ms, and at each thirty-second of an input of
      // some size, so that a fast conversion shows it advance too.
      const now = Date.now();
      if (now - last_report >= 50 || (position >= next_report && total >= (8 << 20))) {
        last_report = now;
        next_report = position + total / 32;
        report(position, total);
      }
      return done;
    };
    return host;
  }

  // Returns the exit status of the program run on `args` (strings, or
  // the bytes of one) by `core`, through `call` (the core's rowcap_run, or
  // that function made to return a promise of the status, which it then is).
  function run_program(core, args, call) {
    const pointers = args.map((text) => {
      const bytes = typeof text === "string" ? utf8(text) : text;
      const at = core._malloc(bytes.length + 1);
      core.HEAPU8.set(bytes, at);
      core.HEAPU8[at + bytes.length] = 0;
      return at;
    });
    const argv = core._malloc(4 * (args.length + 1));
    pointers.forEach((at, i) => core.HEAP32[(argv >> 2) + i] = at);
    core.HEAP32[(argv >> 2) + args.length] = 0;
    const free = () => {
      pointers.forEach((at) => core._free(at));
      core._free(argv);
    };
    const status = call(args.length, argv);
    if (status instanceof Promise) return status.finally(free);
    free();
    return status;
  }

  // Returns true when the start of `job`'s input is UTF-8 text as the
  // core judges it: its first bytes whole (as host.start gives them), or
  // all of it when shorter.
  function start_is_utf8(core, job, host) {
    if (job.unreadable) return false;
    const start = host.start(core._rowcap_utf8_start_window());
    if (!start) return false;
    const at = core._malloc(Math.max(start.length, 1));
    core.HEAPU8.set(start, at);
    const answer = core._rowcap_start_is_utf8(at, start.length) === 1;
    core._free(at);
    return answer;
  }

  // Returns the answer of the program run on `job` by `core`, and the
  // buffers it can hand over: {status, results (the run's own: status,
  // converted, breaks, replacements, longest, limit, utf8 (counted
  // characters), warning ("split", "not_utf8" or null)), changes (a
  // Float64Array, four numbers a change as make_host notes them), names
  // (where the names stand in the console's first `keep` bytes, as
  // make_host keeps them), nameUtf8 (the name went as UTF-8), console,
  // output (null when no file was made), errors, readError (why the file
  // could not be read: "changed_before" or "changed_while" it was read,
  // or the name of the browser's error), and for a Blob
  // consoleHead, consoleTail, outputHead}; progress goes to
  // `report(done, total)`.
  function run_job(core, job, report) {
    const host = make_host(core, job, report);
    core.rowcapHost = host;
    return job_answer(core, job, host, run_program(core, job_args(core, job, host), core._rowcap_run));
  }

  // Returns a promise of run_job's answer, the program run through `run`
  // (the core's rowcap_run made to return a promise) so that its reads
  // may wait for the slices of `feed`, its Blobs made by `maker` (as
  // make_host takes them).
  async function run_job_waiting(core, job, report, run, feed, maker) {
    const host = make_host(core, job, report, feed, maker);
    core.rowcapHost = host;
    let status;
    try {
      await host.read_first();
      status = await run_program(core, job_args(core, job, host), run);
    } finally {
      feed.stop();
    }
    const {answer, transfer} = job_answer(core, job, host, status);
    answer.console = await answer.console;
    answer.output = await answer.output;
    return {answer, transfer};
  }

  // Returns the command line of `job`, with --utf8 where its encoding
  // asks for it or, for "auto", where `core` judges its start UTF-8 text;
  // -- before the name, so that a file named "-" or "--x" is a file.
  function job_args(core, job, host) {
    const utf8 = job.encoding === "utf8" || (job.encoding === "auto" && start_is_utf8(core, job, host));
    const args = utf8 ? ["rowcap", "--utf8", "--", host.nameBytes, job.length]
                      : ["rowcap", "--", host.nameBytes, job.length];
    if (job.flag !== null && job.flag !== undefined) args.push(job.flag);
    return args;
  }

  // Returns run_job's answer of `job`, run with `host` to `status`.
  function job_answer(core, job, host, status) {
    const form = job.keep !== undefined;
    core.rowcapHost = null;
    const answer = {status, results: host.results, changes: host.changes.slice(0, host.change_count * 4),
                    names: host.names, nameUtf8: host.nameUtf8,
                    readError: host.readError || null,
                    tooLarge: Boolean(host.console.too_large || (host.output && host.output.too_large))};
    const transfer = [answer.changes.buffer];
    const finish = (collector) => {
      if (collector === null) return null;
      const result = collector.result();
      if (result instanceof Uint8Array) transfer.push(result.buffer);
      return result;
    };
    if (form) {
      answer.consoleHead = host.console.head();
      answer.outputHead = host.output ? host.output.head() : null;
      answer.outputSize = host.output ? host.output.size() : 0;
      answer.outputTail = host.output ? host.output.tail() : null;
    }
    answer.console = finish(host.console);
    if (form) {
      answer.consoleKept = host.console.kept();
      answer.consoleTail = host.console.tail();
      answer.consoleLeftOut = host.console.left_out();
    }
    answer.output = finish(host.output);
    answer.errors = finish(host.errors);
    return {answer, transfer};
  }

  // Returns a promise of true when `blob` holds `size` bytes and its
  // last bytes are those of `tail` (the last bytes the run collected) and
  // can be read: a browser whose storage is full keeps Blobs that cannot
  // be read back.
  async function kept_whole(blob, size, tail) {
    if (blob.size !== size) return false;
    const count = Math.min(tail.length, size);
    try {
      const last = new Uint8Array(await blob.slice(size - count).arrayBuffer());
      return last.length === count && last.every((byte, i) => byte === tail[tail.length - count + i]);
    } catch (error) {
      return false;
    }
  }

  // Returns a promise of what the browser kept of the form's `answer`:
  // {output, report}, each true when it can be read back whole.
  async function what_was_kept(answer) {
    const [output, report] = await Promise.all([
      answer.output === null ? false : kept_whole(answer.output, answer.outputSize, answer.outputTail),
      kept_whole(answer.console, answer.consoleKept, answer.consoleTail)]);
    return {output, report};
  }

  return {run_job, run_job_waiting, kept_whole, what_was_kept};
})();
