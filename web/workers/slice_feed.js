// The slices of the file being run, read ahead by the reading worker
// (web/workers/read_ahead_worker.js) and handed to the run as host.js's
// read takes them; that worker is made once and kept. A file may be read
// ahead before its run is asked for, once it is chosen: its run then
// takes the slices read so far, by the key it was read ahead under.

import read_ahead_script from "worker-script:./read_ahead_worker.js";
import {start_helper} from "./helper.js";

// How the reading worker reads: slices growing up to `largest` bytes, at
// most `ahead` of them read before the run takes them, `reading` at once.
const largest = 16 << 20;
const ahead = 6;
const reading = 4;

// Returns the feed of slices, as web/run/host.js's make_host takes it.
export function slice_feed() {
  let helper = null;
  let id = 0;
  let fed = [];           // slices handed over and not yet taken
  let waiting = null;     // the run's wait for the next one
  let broken = false;     // the reading worker failed: the run reads alone
  let warm_key = null;    // the key of the file read ahead before its run, while it is
  const give = (slice) => {
    if (waiting === null) {
      fed.push(slice);
    } else {
      const resolve = waiting;
      waiting = null;
      resolve(slice);
    }
  };
  const feed = {
    // Has the slices of `blob` read from `from` on, the first of `size`
    // bytes; returns false where they cannot be. With the `key` under
    // which warm read the same file ahead, its slices read so far are
    // the first ones.
    start(blob, from, total, size, key) {
      if (key !== undefined && key !== null && key === warm_key) {
        warm_key = null;
        return true;
      }
      warm_key = null;
      if (broken) return false;
      if (helper === null) {
        helper = start_helper(read_ahead_script);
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
      helper.postMessage({id, blob, at: from, total, size, largest, ahead, reading});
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
      warm_key = null;
    },
    // Reads `blob` ahead from its start, as start does, before its run
    // is asked for: at most as many slices as a run's read ahead keeps.
    warm(blob, size, key) {
      if (feed.start(blob, 0, blob.size, Math.min(blob.size, size))) warm_key = key;
    },
  };
  return feed;
}
