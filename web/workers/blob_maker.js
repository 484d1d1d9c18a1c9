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
// The fewest bytes of a buffer kept to take a part: a run hands back
// each slice of its input once it has read it (web/run/host.js), whose
// memory is written once already, where a new buffer costs a fault for
// each of its pages the first time it is written.
const least_spare = 1 << 20;
// The most bytes of buffers kept to take the next parts, while a run
// goes on and after it.
const most_spare = 16 << 20;

// Returns the maker.
export function blob_maker() {
  const helpers = [];
  let broken = false;
  let next_part = 0;
  let next_id = 1;
  const spare = [];        // buffers handed back, to take the next parts
  let spare_bytes = 0;     // their bytes, at most most_spare
  // Keeps `buffer` to take a later part, within the bound.
  const keep = (buffer) => {
    if (buffer.byteLength >= least_spare && spare_bytes + buffer.byteLength <= most_spare) {
      spare.push(buffer);
      spare_bytes += buffer.byteLength;
    }
  };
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
          keep(message.buffer);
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
    staging(size, any_size = false) {
      const at = spare.findIndex((buffer) => buffer.byteLength === size || any_size);
      if (at < 0) return new Uint8Array(size);
      const [buffer] = spare.splice(at, 1);
      spare_bytes -= buffer.byteLength;
      return new Uint8Array(buffer);
    },
    reuse(staging) {
      if (staging.byteOffset === 0) keep(staging.buffer);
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
