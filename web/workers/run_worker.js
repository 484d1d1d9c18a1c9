// The form's worker: runs the program on one file after another for the
// page's pool (web/page/pool.js), posting {id, type: "progress", done,
// total} while the input is read, then the run's answer (as
// web/run/host.js declares it) with {id, type: "done"} and kept, what the
// browser kept of the run's output and report as they read back. The
// page makes it of the core's script and this one.
//
// Where the browser can suspend WebAssembly while a promise is pending,
// the core's reads of a large file wait for slices that the reading
// worker reads ahead and hands over, so that reading the next slice
// overlaps the run; elsewhere the core's worker reads each slice itself,
// between the run's steps.

import {blob_maker} from "./blob_maker.js";
import {can_wait, make_waiting_core} from "../run/core.js";
import {run_job, run_job_waiting} from "../run/runner.js";
import {first_fed_slice} from "../run/host.js";
import {slice_feed} from "./slice_feed.js";
import {what_was_kept} from "../run/read_back.js";

const core_ready = make_waiting_core();
const feed = can_wait() ? slice_feed() : null;
const maker = can_wait() ? blob_maker() : null;

// Jobs run one after another: while one waits for a slice, the next
// one's message may come. What the browser kept of a run's output and
// report is read back while the next one runs, and the answers go to
// the page in the jobs' order, with what was kept.
let last = Promise.resolve();
let told = Promise.resolve();
// {type: "warm", key, blob} readies the helpers before the runs are
// asked for, and reads `blob` (where there is one) ahead under `key`;
// {type: "cool"} lets go of what was read ahead. The page sends them
// only while this worker runs nothing. A job that fails fails the
// worker, as the page hears of it.
self.onmessage = (event) => {
  const job = event.data;
  if (job.type === "warm" || job.type === "cool") {
    if (feed) feed.stop();
    if (job.type === "cool") return;
    if (maker) maker.warm();
    if (feed && job.blob && job.blob.size > 0) feed.warm(job.blob, first_fed_slice, job.key);
    return;
  }
  const ran = last.then(async () => {
    const {core, run} = await core_ready;
    const report = (done, total) => self.postMessage({id: job.id, type: "progress", done, total});
    return run && feed ? await run_job_waiting(core, job, report, run, feed, maker)
                       : run_job(core, job, report);
  });
  last = ran.catch(() => {});
  const checked = ran.then(async ({answer, transfer}) => {
    answer.kept = await what_was_kept(answer);
    return {answer, transfer};
  });
  told = told.then(() => checked).then(({answer, transfer}) => {
    self.postMessage(Object.assign({id: job.id, type: "done"}, answer), transfer);
  }, (error) => setTimeout(() => { throw error; }));
};
