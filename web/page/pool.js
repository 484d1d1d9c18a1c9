// The pool: the one scheduler of the form's runs, with every rule of
// when a file's run may begin and which worker takes it. The files run in
// a few workers side by side (web/workers/run_worker.js), each on one file
// at a time: a small file costs mostly the steps of its run, which several
// threads take at once. One thread is left to the page and the browser.
// Each worker holds the job it runs and the next ones, each of which it
// begins as soon as the last ends, without waiting for the page to hear
// of it.
//
// The rules:
// - a file's run begins in the order given, as soon as the runs begun
//   before it leave room: at most `worker_depth` jobs a worker for the
//   whole pool, and at most `running_budget` bytes of files begun and not
//   yet done, beyond the first, since a run reads its file before a
//   worker takes it;
// - a file read in slices runs alone, since its run holds slices and
//   parts of its own: it begins only once no other run is under way, none
//   begins beside it, and it goes to the first worker, so that only one
//   worker keeps those.

// The workers side by side, and the jobs each holds at most.
const pool_size = Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
const worker_depth = 3;
// The most bytes of the files begun and not yet done, beyond the first.
const running_budget = 32 << 20;

let workers = [];  // {worker, jobs (those it holds, in the order given)}
const queued = [];  // jobs that wait for a worker
const waiting = [];  // runs that wait to begin, in their order
// The runs begun and not yet done; the pool's stop begins a new count,
// which the runs of before it, ending later, leave alone.
let begun = {count: 0, bytes: 0, alone: false};
let next_id = 1;

// Starts a worker from the scripts the page holds, the core's and the
// worker's own: a page opened from disk can load no worker file.
function start_worker() {
  const source = document.getElementById("rowcap-core").textContent + "\n" +
      document.getElementById("rowcap-worker").textContent;
  const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
  const record = {worker: new Worker(url), jobs: []};
  URL.revokeObjectURL(url);
  record.worker.onmessage = (event) => {
    const message = event.data;
    const at = record.jobs.findIndex((job) => job.id === message.id);
    if (at < 0) return;
    const job = record.jobs[at];
    if (message.type === "progress") {
      if (job.progress) job.progress(message.done, message.total);
      return;
    }
    record.jobs.splice(at, 1);
    job.resolve(message);
    hand_out();
  };
  record.worker.onerror = (event) => drop_worker(record, new Error(event.message || "the worker failed"));
  return record;
}

// Stops the worker of `record`, failing the job it held with `error`
// where it held one. Where it held more, which of them failed is not
// known (a worker takes its jobs' messages before it runs them, and may
// fail on any): all fail as lost, to be asked again, each alone, so that
// the one that fails again is the one told.
function drop_worker(record, error) {
  record.worker.terminate();
  workers = workers.filter((other) => other !== record);
  const jobs = record.jobs;
  record.jobs = [];
  for (const job of jobs) job.reject(jobs.length === 1 ? error : {lost: true});
  hand_out();
}

// Hands the jobs that wait to the workers that hold the fewest, starting
// them up to the pool's size; a job `alone` goes to the first worker once
// it holds no other.
function hand_out() {
  while (queued.length > 0) {
    const job = queued[0];
    let record = job.alone ? workers[0] : workers.reduce((fewest, other) =>
        fewest === undefined || other.jobs.length < fewest.jobs.length ? other : fewest, undefined);
    if ((record === undefined || record.jobs.length > 0 && !job.alone) && workers.length < pool_size) {
      record = start_worker();
      workers.push(record);
    }
    if (record === undefined || record.jobs.length >= (job.alone ? 1 : worker_depth)) return;
    queued.shift();
    record.jobs.push(job);
    try {
      record.worker.postMessage(Object.assign({id: job.id}, job.message), job.transfer);
    } catch (error) {
      // The job could not be handed over (its message could not be
      // copied, say): it fails alone, and the worker goes on.
      record.jobs.pop();
      job.reject(error);
    }
  }
}

// Returns a promise of a worker's answer to `message`, whose `transfer`
// goes with it; the worker's progress goes to `progress(done, total)`.
// With `alone`, it runs in the first worker, alone. It rejects with the
// worker's error, or {lost: true} where the worker failed on another job.
function ask_worker(message, transfer, progress, alone) {
  return new Promise((resolve, reject) => {
    queued.push({id: next_id++, message, transfer, progress, alone, resolve, reject});
    hand_out();
  });
}

// Begins the runs that wait, in their order, as the rules allow.
function begin_more() {
  while (waiting.length > 0) {
    const run = waiting[0];
    if (begun.count > 0 && (begun.alone || run.alone || begun.count >= worker_depth * pool_size ||
                            begun.bytes + run.size > running_budget)) return;
    waiting.shift();
    const counts = begun;
    ++counts.count;
    counts.bytes += run.size;
    counts.alone = counts.alone || run.alone;
    const ask = (message, transfer, progress, alone = run.alone) =>
      ask_worker(message, transfer, progress, alone);
    run.start(ask).catch((error) => ({error})).then((outcome) => {
      --counts.count;
      counts.bytes -= run.size;
      if (run.alone) counts.alone = false;
      begin_more();
      run.resolve(outcome);
    });
  }
}

// Returns a promise of what `start(ask)` gives, called once the pool
// lets the run of a file of `size` bytes begin (`alone` for one read in
// slices); it asks the workers through ask(message, transfer, progress,
// alone), a promise of a worker's answer, run alone in the first worker
// where `alone` (the run's own by default). A run that rejects, or that still waits
// when the pool stops, gives {error}.
export function run_in_pool(size, alone, start) {
  return new Promise((resolve) => {
    waiting.push({size, alone, start, resolve});
    begin_more();
  });
}

// Returns true while a run is under way or waits to begin.
const busy = () => begun.count > 0 || waiting.length > 0 || queued.length > 0 ||
    workers.some((record) => record.jobs.length > 0);

// Readies the pool, while no run is under way, for the runs of `count`
// chosen files: starts the workers they will take, each making its core,
// and has the first worker ready its helpers and read `ahead` (a Blob to
// be read in slices, or null) ahead under `key`, which the run of that
// file then gives; with no files, lets go of what was read ahead.
// Returns true where it readied the pool.
export function warm_pool(count, ahead, key) {
  if (busy()) return false;
  if (count === 0) {
    if (workers.length > 0) workers[0].worker.postMessage({type: "cool"});
    return true;
  }
  while (workers.length < Math.min(pool_size, count)) workers.push(start_worker());
  workers[0].worker.postMessage({type: "warm", key, blob: ahead});
  return true;
}

// Stops every worker at once, and every job with them; the runs that wait
// to begin give {error} without beginning.
export function stop_pool() {
  for (const run of waiting.splice(0)) run.resolve({error: new Error("cancelled")});
  begun = {count: 0, bytes: 0, alone: false};
  const jobs = queued.splice(0);
  for (const record of workers) {
    record.worker.terminate();
    jobs.push(...record.jobs);
  }
  workers = [];
  for (const job of jobs) job.reject(new Error("cancelled"));
}
