// The maker of the Blobs of a run's output and console, as
// web/run/collectors.js's blob_collector takes it: a run's parts go to
// the Blob workers (web/workers/blob_worker.js), two side by side, made
// once and kept, and come back as Blobs once the run is over. Where they
// cannot be made, the Blobs are made here.

import blob_script from "worker-script:./blob_worker.js";
import {start_helper} from "./helper.js";

// The Blob workers side by side, and the bytes of a part.
const helper_count = 2;
const part_size = 4 << 20;
// The most buffers handed back and kept to take the next parts.
const most_spare = 4;

// Returns the maker.
export function blob_maker() {
  const helpers = [];
  let broken = false;
  let next_part = 0;
  let next_id = 1;
  const spare = [];        // buffers handed back, to take the next parts
  const asked = new Map(); // id -> resolve
  const start = () => {
    if (helpers.length > 0 || broken) return helpers.length > 0;
    for (let i = 0; i < helper_count; ++i) {
      const helper = start_helper(blob_script);
      if (helper === null) {
        helpers.forEach((made) => made.terminate());
        helpers.length = 0;
        broken = true;
        return false;
      }
      helper.onmessage = (event) => {
        const message = event.data;
        if (message.buffer) {
          if (spare.length < most_spare) spare.push(message.buffer);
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
    part_size,
    // Starts the Blob workers before a run needs them.
    warm() {
      start();
    },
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
      if (spare.length < most_spare && staging.byteOffset === 0) spare.push(staging.buffer);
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
