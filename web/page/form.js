// The run form: the files chosen or dropped, the settings, Convert and
// Cancel, and a run over the chosen files, each run in the pool
// (web/page/pool.js) and shown in their order as the results
// (web/page/results.js), whose outputs it hands to the zip form. The
// form's state is the one record below; a run's state is its own record.

import {clear_rows, show_broken, show_result} from "./results.js";
import {clear_zip, offer_zip} from "./zip_form.js";
import {on_language_change, say, worded} from "./language.js";
import {run_in_pool, stop_pool, warm_pool} from "./pool.js";
import {keep_waits} from "../run/read_back.js";
import {let_go_of_all} from "./urls.js";
import {name_list, named_words} from "./names.js";

const form = document.getElementById("form");
const files_input = document.getElementById("files");
const drop = document.getElementById("drop");
const progress = document.getElementById("progress");
const status_line = document.getElementById("state");
const convert_button = document.getElementById("convert");
const cancel_button = document.getElementById("cancel");

// The first parts that a result shows, kept small enough to draw at
// once: of the output and the input for the view, and of the report.
const view_bytes = 64 * 1024;
const report_bytes = 64 * 1024;
// The largest file read whole by the page; a larger one a worker reads
// in slices, and it runs alone.
const whole_read = 8 << 20;
// The most bytes of a report that the page keeps; past it, a report is
// kept as its beginning and its summary. The build sets it.
const report_limit = Number(document.querySelector('meta[name="rowcap-report-limit"]').content);

// The form's state.
const state = {
  chosen: [],               // the files to convert
  sizes: new WeakMap(),     // file -> its size when it was chosen
  runs: 0,                  // runs begun in this page
  cancelled: false,         // Cancel was pressed in the run under way
  ahead: null,              // {file, key} of the file read ahead since it was chosen, or null
  choices: 0,               // files chosen in this page, for the keys of what is read ahead
};

// Returns true for a file too large to be read whole.
const read_in_slices = (file) => file.size > whole_read;

// Returns a promise that is kept after `ms` milliseconds.
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Shows the files chosen.
function show_chosen() {
  const chosen = document.getElementById("chosen");
  chosen.replaceChildren(...(state.chosen.length ? [say("chosen", state.chosen.length) + ": ",
      name_list(state.chosen.map((file) => file.name))] : []));
}

// Makes `files` the files to convert, each with its size as it is now,
// and readies the pool for them, the first read ahead where it is read
// in slices, so that Convert only starts the runs; what was read ahead
// for the files chosen before goes.
function choose_files(files) {
  state.chosen = Array.from(files);
  for (const file of state.chosen) state.sizes.set(file, file.size);
  show_chosen();
  const first = state.chosen[0];
  const ahead = first && read_in_slices(first) ? {file: first, key: ++state.choices} : null;
  if (warm_pool(state.chosen.length, ahead && first, ahead && ahead.key)) state.ahead = ahead;
}

// Clears the results shown, letting go of every file they kept.
function clear_results() {
  ++state.runs;
  clear_zip();
  let_go_of_all();
  clear_rows();
}

// Returns a promise of one run of `run.files[i]` in a worker through
// `ask` (as the pool gives it), which reads back what the browser kept
// of it, and again where the worker that held it failed on another file:
// {answer, kept} or {error}. A small file is read here whole, while the
// workers run the files before it, and handed over with no copy; a
// larger one a worker reads in slices, its first slice before the run.
async function run_once(run, i, ask) {
  const file = run.files[i];
  let unreadable = null;
  let bytes = null;
  try {
    const size = state.sizes.get(file);
    if (!read_in_slices(file)) {
      bytes = await file.arrayBuffer();
      if (bytes.byteLength !== size) unreadable = "changed_before";
    }
    if (file.size !== size) unreadable = "changed_before";
  } catch (error) {
    unreadable = error && error.name || "Error";
  }
  if (run.over()) return {error: new Error("cancelled")};
  const input = bytes !== null && unreadable === null ? {bytes} : {blob: file};
  try {
    const answer = await ask(
        Object.assign({type: "run", name: file.name, length: run.length, flag: run.flag,
                       encoding: run.encoding, size: file.size, unreadable,
                       warm: state.ahead && state.ahead.file === file ? state.ahead.key : undefined,
                       keep: Math.max(view_bytes, report_bytes), reportLimit: report_limit}, input),
        input.bytes ? [input.bytes] : [], (done) => run.advance(i, done));
    run.advance(i, file.size);
    return {answer, kept: answer.kept};
  } catch (error) {
    // Lost with a worker that failed while it held others: asked again
    // alone, where it fails only for itself.
    if (error && error.lost) {
      return run_once(run, i, (message, transfer, progress) => ask(message, transfer, progress, true));
    }
    return {error};
  }
}

// Returns a promise of the outcome of `run.files[i]` as run_once gives
// it, run again where the browser did not keep what it made: after each
// of the waits (keep_waits), before its file is told as not kept, since
// by then the storage is mostly free. Files wait so side by side, each in
// its place among those under way.
async function run_until_kept(run, i, ask) {
  let outcome = await run_once(run, i, ask);
  for (const wait of keep_waits) {
    const {answer, kept} = outcome;
    if (run.over() || !answer || (kept.output || answer.output === null) && kept.report) break;
    outcome = {error: new Error("cancelled")};  // the broken Blobs go
    await pause(wait);
    if (run.over()) break;
    outcome = await run_once(run, i, ask);
  }
  return outcome;
}

// Returns the record of a run of `files` with the form's settings: its
// files and settings, the bytes of each file read so far (as its run
// tells them) with their sum on the progress bar, and what the zip gets.
function new_run(files) {
  const number = state.runs;
  const read = files.map(() => 0);
  let read_sum = 0;
  return {
    files,
    length: document.getElementById("length").value,
    flag: document.getElementById("keep-form-feeds").checked ? "S" : null,
    encoding: document.getElementById("encoding").value,
    failed: 0,
    outputs: [],   // {name, blob} of each file converted whole
    left_out: [],  // names of the files whose runs failed after making an output
    // This run is over once cancelled or once another has begun.
    over: () => state.cancelled || number !== state.runs,
    advance(i, done) {
      if (done <= read[i]) return;
      read_sum += done - read[i];
      read[i] = done;
      progress.value = read_sum;
    },
  };
}

// Runs the chosen files, each in its order among the results.
async function convert() {
  if (!state.chosen.length) {
    worded(status_line, "none");
    return;
  }
  const files = state.chosen.slice();
  clear_results();
  const run = new_run(files);
  state.cancelled = false;
  convert_button.disabled = true;
  cancel_button.disabled = false;
  // The button pressed is disabled now: focus goes to the state line,
  // not to the page's body.
  status_line.focus();
  progress.max = files.reduce((sum, file) => sum + file.size, 0) || 1;
  progress.value = 0;
  const runs = files.map((file, i) =>
      run_in_pool(file.size, read_in_slices(file), (ask) => run_until_kept(run, i, ask)));
  for (let i = 0; i < files.length && !state.cancelled; ++i) {
    const file = files[i];
    named_words(status_line, "working", {name: file.name});
    const {answer, kept, error} = await runs[i];
    runs[i] = null;
    if (state.cancelled) break;
    if (answer) {
      const shown = show_result(file, run.length, answer, kept);
      if (!shown.converted) ++run.failed;
      if (shown.output) run.outputs.push(shown.output);
      if (shown.left_out) run.left_out.push(shown.left_out);
    } else {
      // The worker itself failed (out of memory, say): this file is
      // told so, and the next ones go on, a new worker in its place.
      show_broken(file, String(error && error.message || error));
      ++run.failed;
    }
  }
  convert_button.disabled = false;
  cancel_button.disabled = true;
  if (state.cancelled) worded(status_line, "cancelled");
  else if (run.failed > 0) worded(status_line, "done_failed", run.failed, files.length);
  else worded(status_line, "done");
  offer_zip(run.outputs, run.left_out);
  status_line.focus();
}

// Makes the form work: choosing and dropping files, Convert and Cancel.
export function start_form() {
  files_input.addEventListener("change", () => choose_files(files_input.files));
  document.getElementById("choose").addEventListener("click", () => files_input.click());
  drop.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    choose_files(event.dataTransfer.files);
  });
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    convert();
  });
  cancel_button.addEventListener("click", () => {
    state.cancelled = true;
    stop_pool();
  });
  on_language_change(show_chosen);
}
