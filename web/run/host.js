// The host: the contract between the program compiled to WebAssembly and
// the page, declared here once, and the making of a host for one run. The
// core reaches the host as `Module.rowcapHost`, from its back end
// (src/system/system_browser.cc) and its entry (web/entry.cc); the
// runner (web/run/runner.js) makes the host, runs the core with it, and
// turns what it collected into the run's answer.
//
// The members the core calls (errnos are the core's C library's own):
//   nameBytes                 the bytes of the one file's name, as the
//                             command line gives it (a Uint8Array)
//   openInput()               -> 0 when the file can be read, or an errno
//   read(into, size)          puts at most `size` bytes of the file at
//                             `into` in the core's memory -> their count,
//                             0 at its end, a negative errno, or a
//                             promise of one of those, on which a core
//                             made to wait (web/run/core.js) waits
//   createOutput()            -> 0 once the output file is made, or an errno
//   write(fd, from, size)     takes the `size` bytes at `from` for the
//                             descriptor `fd` (1 the console, 2 standard
//                             error, 4 the output) -> 0, or an errno
//   close(fd)                 the descriptor `fd` is closed
//   change(kind, was, output_collected, console_collected)
//                             a change the run makes: `kind` 0 a break, 1
//                             a replacement of the byte `was`; where it
//                             stands in the output and the console are the
//                             bytes collected so far plus those given
//                             -> false to hear of no more in this run
//   name(at_end, console_collected)
//                             a name the run writes starts (false) or ends
//                             (true) in the console, at the bytes
//                             collected so far plus those given
//   cause(subject, cause, words)
//                             a line the run wrote on standard error, by
//                             the keys of what it is about (`subject_keys`)
//                             and of its cause (a key of the core's, which
//                             rowcap_cause_key lists), and for a system
//                             error its words as the line gives them
//   results                   set once the run is over, to the run's
//                             results: {status, converted (the filter ran;
//                             the counts are its own), breaks,
//                             replacements, longest, limit, utf8 (it
//                             counted characters), width (it counted
//                             their cells), fit (the key of the
//                             way the text and the way of counting did not
//                             fit, a cause's key, or null)}
//
// The core's exports the runner calls: rowcap_run(argc, argv) -> the exit
// status; rowcap_utf8_start_window() and rowcap_start_is_utf8(bytes,
// size) -> 1 where the start of an input is UTF-8 text; rowcap_cause_key(
// index) -> the key of each cause a run may tell, null past the last.
//
// A job, what a run is asked: {name, length, flag (or null), encoding
// ("bytes", the default, "utf8" for --utf8, "width" for --width, or
// "auto" for --utf8 where the input's start is UTF-8 text), bytes (an ArrayBuffer or a
// Uint8Array, whole) or blob (a Blob, read in slices), size (the file's
// bytes when it was chosen; the form's only), unreadable (where the page
// could not read it, why, as readError has it), keep (bytes of the output's and the console's first
// part to give beside Blobs, and of the console within which the changes
// and the names are noted; for the form only, whose runs collect into
// Blobs), reportLimit (the most bytes of a console kept)}.
//
// The run's answer (runner.js's run_job), the same fields for every job:
//   status        the exit status
//   results       the run's results, as above
//   changes       a Float64Array, four numbers a change: the kind (0 a
//                 break, 1 a replacement), the byte replaced, and where it
//                 starts in the output and in the console
//   names         where the names stand in the console's first `keep`
//                 bytes: [{start, end}]
//   nameUtf8      the name went to the core as UTF-8, not CP866
//   causes        the lines on standard error: [{subject, cause, words}]
//   readError     why the file could not be read: "changed_before" or
//                 "changed_while" it was read, or the name of the
//                 browser's error; null
//   tooLarge      the console or the output passed what an array holds
//   console, output (null when no file was made), errors
//                 Uint8Arrays for convert, Blobs for the form
//   consoleHead, outputHead (null without an output), outputTail,
//   consoleTail   the first `keep` and the last bytes of each; null for
//                 convert, whose arrays are whole
//   outputSize    the output's bytes, 0 without one
//   consoleKept   the console's bytes that its result holds
//   consoleLeftOut the console's bytes left out past the report's limit
//   kept          what the browser kept, as it reads back: {output, report}
//                 (the form's worker adds it; web/run/read_back.js)

import {array_collector, blob_collector} from "./collectors.js";

// The errnos of the core's C library that the host gives.
export const EIO = 29;
export const EBADF = 8;

// The keys of what a line on standard error is about.
export const subject_keys = ["run", "input", "output", "length", "standard_output"];

// Large slices, so that each copy is made once in few calls: the bytes of
// one slice of a Blob read here.
const read_slice = 16 << 20;
// The first slice, where the slices are read ahead by another thread:
// small, so that the run starts at once.
export const first_fed_slice = 1 << 20;

// The most names of a run whose places in the report are kept: a run
// writes its input's name and its output's, each once or twice.
const most_names = 16;

// The byte of each character above 127 that CP866 has.
const cp866_bytes = new Map();
{
  const decoded = new TextDecoder("ibm866").decode(Uint8Array.from({length: 128}, (_, i) => 128 + i));
  for (let i = 0; i < 128; ++i) cp866_bytes.set(decoded[i], 128 + i);
}

// Returns the bytes of the name `text` as the program gets it: CP866,
// as DOS has names, where each of its characters has a CP866 form, and
// UTF-8 where one has none; {bytes, utf8 (true for UTF-8)}.
export function name_bytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    const byte = c < 128 ? c : cp866_bytes.get(text[i]);
    if (byte === undefined) return {bytes: new TextEncoder().encode(text), utf8: true};
    bytes[i] = byte;
  }
  return {bytes, utf8: false};
}

// Returns the host that the program's calls reach for `job`, run by
// `core`, whose progress goes to `report(done, total)`. A Blob's slices
// come from `feed` where there is one (see web/workers/slice_feed.js):
// its start(blob, from, total, size) has them read ahead from `from` on,
// the first of `size` bytes, and its next() gives the next as {bytes,
// expected (the bytes asked for)} or {error}, or a promise of it, on
// which the run waits; its stop() lets them go. The form's Blobs are made
// by `maker` where there is one (as blob_collector takes it).
export function make_host(core, job, report, feed = null, maker = null) {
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
  const keep = job.keep || 0;
  const collect = (capacity, limit, large) => job.keep !== undefined ? blob_collector(job.keep, limit, maker, large)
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
    readError: null,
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
    // bytes, four numbers each, as the answer has them: one array of
    // numbers goes to the page with no copy, where as many records would
    // be copied one by one.
    changes: new Float64Array(256),
    change_count: 0,
    change(kind, was, output_collected, console_collected) {
      const console_at = host.console.size() + console_collected;
      if (console_at >= keep) return false;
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
    names: [],
    name(at_end, console_collected) {
      const console_at = host.console.size() + console_collected;
      if (!at_end) {
        name_start = console_at;
      } else if (name_start < keep && host.names.length < most_names) {
        host.names.push({start: name_start, end: console_at});
      }
    },
    causes: [],
    cause(subject, cause, words) {
      host.causes.push({subject, cause, words});
    },
    results: null,
    // Has the feed, where there is one, read the Blob's slices from its
    // start on, and returns a promise of the first, which openInput takes:
    // the next ones are read meanwhile, the run's first bytes with them.
    async read_first() {
      if (!blob || !feed || total === 0 || job.unreadable) return;
      if (job.size !== undefined && job.size !== total) return;  // openInput tells it
      if (!feed.start(blob, 0, total, Math.min(total, first_fed_slice), job.warm)) {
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
    createOutput() {
      // Room for the output in advance, which costs nothing until it is
      // written: CR before each line feed and a break now and then take
      // little more than the input, tabs more. Its parts take the
      // memory of the input's slices once they are read (see take_fed).
      host.output = collect(total + (total >> 1) + 65536, Infinity, true);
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
      if (to === null) return EBADF;
      return to.add(view) === false ? EIO : 0;
    },
    close() {},
  };
  // Takes the slice that the feed gave as the one being read, and reads
  // from it as read does; a slice shorter than asked for is a file that
  // changed while it was read. The slice read before goes to the maker:
  // its memory, written once already, takes a part of the output, where
  // a new buffer would cost a fault for each of its pages.
  const take_fed = (fed, into, size) => {
    if (fed.error !== undefined) {
      host.readError = fed.error;
      return -EIO;
    }
    if (fed.bytes.byteLength !== fed.expected) {
      host.readError = "changed_while";
      return -EIO;
    }
    if (maker !== null && slice !== null) maker.reuse(slice);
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
