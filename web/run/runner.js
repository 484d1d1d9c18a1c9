// The runner of the program, compiled to WebAssembly, on one file as if in
// a folder that holds only that file, with its console redirected to a
// file: the page runs it on its own thread for window.rowcap.convert,
// and the form's worker for the form's files. It makes the run's host
// (web/run/host.js, where the job and the answer are declared), hands the
// core its command line, and turns what the host collected into the
// run's answer and the buffers that may go with it without a copy.

import {make_host} from "./host.js";

// Returns the exit status of the program run on `args` (strings, or
// the bytes of one) by `core`, through `call` (the core's rowcap_run, or
// that function made to return a promise of the status, which it then is).
function run_program(core, args, call) {
  const pointers = args.map((text) => {
    const bytes = typeof text === "string" ? new TextEncoder().encode(text) : text;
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

// The options of the command line that each way of counting a job may
// ask for (its `encoding`) gives the run; "auto" is "utf8" where the
// core judges the input's start UTF-8 text, "bytes" where not, and any
// other counts bytes, as the program does without an option.
const counting_options = {bytes: [], utf8: ["--utf8"], width: ["--width"]};

// Returns the command line of `job`, its way of counting as
// counting_options gives it, and -- before the name, so that a file named
// "-" or "--x" is a file.
function job_args(core, job, host) {
  const way = job.encoding !== "auto" ? job.encoding : start_is_utf8(core, job, host) ? "utf8" : "bytes";
  const options = Object.hasOwn(counting_options, way) ? counting_options[way] : [];
  const args = ["rowcap", ...options, "--", host.nameBytes, job.length];
  if (job.flag !== null && job.flag !== undefined) args.push(job.flag);
  return args;
}

// Returns the answer of `job`, run with `host` to `status` (as host.js
// declares it), and the buffers it can hand over: {answer, transfer}.
// The form's Blobs may be promises still, which run_job_waiting awaits.
function job_answer(core, job, host, status) {
  core.rowcapHost = null;
  const {console, output, errors} = host;
  const answer = {
    status,
    results: host.results,
    changes: host.changes.slice(0, host.change_count * 4),
    names: host.names,
    nameUtf8: host.nameUtf8,
    causes: host.causes,
    readError: host.readError,
    tooLarge: Boolean(console.too_large || (output && output.too_large)),
    consoleHead: console.head(),
    outputHead: output ? output.head() : null,
    outputSize: output ? output.size() : 0,
    outputTail: output ? output.tail() : null,
  };
  const transfer = [answer.changes.buffer];
  const finish = (collector) => {
    if (collector === null) return null;
    const result = collector.result();
    if (result instanceof Uint8Array) transfer.push(result.buffer);
    return result;
  };
  answer.console = finish(console);
  // Known once the result is made: the report's limit cuts it then.
  answer.consoleKept = console.kept();
  answer.consoleTail = console.tail();
  answer.consoleLeftOut = console.left_out();
  answer.output = finish(output);
  answer.errors = finish(errors);
  return {answer, transfer};
}

// Returns the answer of the program run on `job` by `core` and the
// buffers it can hand over, {answer, transfer}; progress goes to
// `report(done, total)`.
export function run_job(core, job, report) {
  const host = make_host(core, job, report);
  core.rowcapHost = host;
  return job_answer(core, job, host, run_program(core, job_args(core, job, host), core._rowcap_run));
}

// Returns a promise of run_job's answer, the program run through `run`
// (the core's rowcap_run made to return a promise, web/run/core.js) so
// that its reads may wait for the slices of `feed`, its Blobs made by
// `maker` (as make_host takes them).
export async function run_job_waiting(core, job, report, run, feed, maker) {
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

// Returns the key of every cause that a run of `core` may tell, as the
// core lists them.
export function cause_keys(core) {
  const keys = [];
  for (let i = 0; ; ++i) {
    const at = core._rowcap_cause_key(i);
    if (at === 0) return keys;
    let key = "";
    while (core.HEAPU8[at + key.length] !== 0) key += String.fromCharCode(core.HEAPU8[at + key.length]);
    keys.push(key);
  }
}
