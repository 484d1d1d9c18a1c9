// The zip form: one zip of every output of the last run, streamed from
// their Blobs a slice at a time (web/page/zip_stream.js), with its
// progress and a Cancel, offered once it reads back whole, with what was
// left out and which outputs went into folders. Its state is the one
// record below.

import {write_zip, blob_sink, blob_entry} from "./zip_stream.js";
import {deflate_in_worker, deflaters_depth} from "./deflaters.js";
import {let_go, result_url} from "./urls.js";
import {read_why, worded} from "./language.js";
import {keep_waits, kept_whole} from "../run/read_back.js";
import {named_words} from "./names.js";

const all = document.getElementById("all");
const zip_button = document.getElementById("make-zip");
const zip_link = document.getElementById("zip-link");
const zip_left_out = document.getElementById("zip-left-out");
const zip_folders = document.getElementById("zip-folders");
const zip_progress = document.getElementById("zip-progress");
const zip_cancel = document.getElementById("zip-cancel");
const status_line = document.getElementById("state");

// The zip form's state.
const state = {
  outputs: [],       // {name, blob} of each output of the last run
  left_out: [],      // names of the files whose runs failed after making an output
  offered: 0,        // outputs offered so far in this page, so that a zip knows its own
  cancelled: false,  // the zip under way is to stop
};

// Returns the names the outputs take in the zip: each its own, but one
// that an earlier output took already (in any case of its letters, as a
// system that ignores case unpacks it) goes into a numbered folder, so
// that unpacking overwrites no output: 1A.TXT, 2/1A.TXT, 3/1A.TXT. No
// folder takes the name of an output beside it.
function zip_names(names) {
  const taken = new Set(names.map((name) => name.toLowerCase()));
  const firsts = new Set();
  return names.map((name) => {
    const key = name.toLowerCase();
    if (!firsts.has(key)) {
      firsts.add(key);
      return name;
    }
    let folder = 2;
    while (taken.has(String(folder)) || taken.has(`${folder}/${key}`)) ++folder;
    taken.add(`${folder}/${key}`);
    return `${folder}/${name}`;
  });
}

// Clears the zip form, stopping a zip under way: its outputs go.
export function clear_zip() {
  ++state.offered;
  state.cancelled = true;
  state.outputs = [];
  state.left_out = [];
  zip_left_out.hidden = true;
  zip_folders.hidden = true;
  zip_link.removeAttribute("href");
  zip_link.hidden = true;
  zip_button.disabled = false;
  zip_progress.hidden = true;
  zip_cancel.hidden = true;
  all.hidden = true;
}

// Offers the zip of `outputs` ({name, blob} each), saying that the runs
// of the files `left_out` failed; nothing where there are no outputs.
export function offer_zip(outputs, left_out) {
  state.outputs = outputs;
  state.left_out = left_out;
  all.hidden = outputs.length === 0;
}

// Returns a promise of the zip of the outputs under `entry_names`, made
// again after each of the waits where the browser did not keep it:
// {outcome ("done", "zip_cancelled", "zip_failed" or "zip_not_kept"),
// why, zipped (the Blob)}, or null once the outputs are no more.
async function make_zip(offered, entry_names) {
  let outcome = "done";
  let why = "";
  let zipped = null;
  for (const wait of [0].concat(keep_waits)) {
    if (wait > 0) {
      await new Promise((resolve) => setTimeout(resolve, wait));
      if (offered !== state.offered) return null;
      if (state.cancelled) return {outcome: "zip_cancelled", why, zipped: null};
    }
    const sink = blob_sink();
    outcome = "done";
    why = "";
    try {
      await write_zip(state.outputs.map((output, i) => blob_entry(entry_names[i], output.blob)), sink, {
        progress: (done, total) => {
          zip_progress.max = total || 1;
          zip_progress.value = done;
        },
        cancelled: () => state.cancelled,
        deflate: deflate_in_worker,
        depth: deflaters_depth(),
      });
    } catch (error) {
      outcome = error && error.cancelled ? "zip_cancelled" : "zip_failed";
      why = error && error.cancelled ? "" : read_why(error && error.name);
    }
    // A new run has cleared the outputs this zip was of: it is no more.
    if (offered !== state.offered) return null;
    if (outcome !== "done") break;
    zipped = sink.result();
    const whole = await kept_whole(zipped, sink.size(), sink.tail());
    if (offered !== state.offered) return null;
    if (whole) break;
    zipped = null;
    outcome = state.cancelled ? "zip_cancelled" : "zip_not_kept";
    if (state.cancelled) break;
  }
  return {outcome, why, zipped};
}

// Makes the zip of every output of the last run, and offers it.
async function zip_outputs() {
  const offered = state.offered;
  worded(status_line, "zipping");
  state.cancelled = false;
  zip_button.disabled = true;
  zip_progress.hidden = false;
  zip_progress.value = 0;
  zip_cancel.hidden = false;
  zip_cancel.disabled = false;
  if (zip_link.href.startsWith("blob:")) let_go(zip_link.href);
  zip_link.removeAttribute("href");
  zip_link.hidden = true;
  zip_left_out.hidden = true;
  zip_folders.hidden = true;
  const entry_names = zip_names(state.outputs.map((output) => output.name));
  const made = await make_zip(offered, entry_names);
  if (made === null) return;
  zip_button.disabled = false;
  zip_progress.hidden = true;
  zip_cancel.hidden = true;
  if (made.outcome !== "done") {
    worded(status_line, made.outcome, made.why);
    zip_button.focus();
    return;
  }
  zip_link.href = result_url(made.zipped);
  zip_link.hidden = false;
  if (state.left_out.length) {
    named_words(zip_left_out, "left_out", {names: state.left_out});
    zip_left_out.hidden = false;
  }
  const in_folders = entry_names.filter((name, i) => name !== state.outputs[i].name);
  if (in_folders.length) {
    named_words(zip_folders, "same_names", {names: in_folders});
    zip_folders.hidden = false;
  }
  zip_link.focus();
  worded(status_line, "done");
}

// Makes the zip form work: its button and its Cancel.
export function start_zip_form() {
  zip_button.addEventListener("click", zip_outputs);
  zip_cancel.addEventListener("click", () => {
    state.cancelled = true;
    zip_cancel.disabled = true;
  });
}
