// The deflate workers of the page's zip (web/workers/deflate_worker.js):
// the slices of the entries are deflated in them side by side, one
// thread left to the page and the browser, so that the page's own thread
// only reads the slices and hands them on. Where the browser makes no
// worker, the slices are deflated here.

import deflate_script from "worker-script:../workers/deflate_worker.js";
import {deflate_slice} from "./slice_deflate.js";

// The workers side by side.
const worker_count = Math.max(1, Math.min(8, (navigator.hardwareConcurrency || 2) - 1));

let workers = null;  // the workers once made: [] where none can be
const asked = new Map();  // id -> {resolve, reject}
let next_id = 1;
let next_worker = 0;

// Returns a worker made of the deflate worker's script, or null.
function start_one() {
  try {
    const url = URL.createObjectURL(new Blob([deflate_script], {type: "text/javascript"}));
    const worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => {
      const {id, data, crc, error} = event.data;
      const waiting = asked.get(id);
      if (!waiting) return;
      asked.delete(id);
      if (error !== undefined) waiting.reject(new Error(error));
      else waiting.resolve({data, crc});
    };
    worker.onerror = () => fail_all(new Error("the worker that deflates the zip failed"));
    return worker;
  } catch (error) {
    return null;
  }
}

// Fails every slice asked for and not yet answered with `error`, and
// stops the workers: the next zip makes new ones.
function fail_all(error) {
  for (const waiting of asked.values()) waiting.reject(error);
  asked.clear();
  if (workers) workers.forEach((worker) => worker.terminate());
  workers = null;
}

// Returns how many slices are best under way at once: two a worker, so
// that none waits while the page reads the next.
export function deflaters_depth() {
  return 2 * worker_count;
}

// Returns a promise of the slice `bytes` deflated as deflate_slice does
// it ({data, crc}), in the next worker; `bytes` goes to it.
export function deflate_in_worker(bytes, last, level) {
  if (workers === null) {
    workers = [];
    for (let i = 0; i < worker_count; ++i) {
      const worker = start_one();
      if (worker === null) break;
      workers.push(worker);
    }
  }
  if (workers.length === 0) {
    try {
      return Promise.resolve(deflate_slice(bytes, last, level));
    } catch (error) {
      return Promise.reject(error);
    }
  }
  return new Promise((resolve, reject) => {
    const id = next_id++;
    asked.set(id, {resolve, reject});
    const worker = workers[next_worker++ % workers.length];
    worker.postMessage({id, bytes, last, level}, [bytes.buffer]);
  });
}
