// The zip of the outputs, written a slice at a time: each entry is read
// in slices, each slice deflated on its own (web/page/slice_deflate.js),
// several at once where a deflater of other threads is given, and the
// deflated slices go into the zip in their order; what the zip library
// hands out goes to a sink, so that memory holds a few slices whatever
// the sizes. Zip64 records are written where an entry or the whole
// passes 4 GiB. The page's sink folds the pieces into Blobs; a test in
// node writes them to a file.

import {Zip} from "fflate";
import {crc32_join} from "./crc32.js";
import {deflate_slice} from "./slice_deflate.js";

// Returns the general purpose flag's bits 1 and 2 that say how hard an
// entry was deflated at `level`, as zip readers show it.
const level_flag = (level) => level === 1 ? 3 : level < 6 ? 2 : level === 9 ? 1 : 0;

// Returns an entry of the zip library named `name`, whose deflated bytes
// are given to it as they come, its size and CRC-32 before the last.
function deflated_entry(name, level) {
  return {filename: name, compression: 8, flag: level_flag(level), size: 0, crc: 0, ondata: null};
}

// Returns a promise that is kept once every entry has gone into the zip
// and `sink.write(bytes)` has had all of it, `sink.end()` called last.
// An entry is {name, size, read(offset, length): a promise of those
// bytes}. `options`: slice (bytes read at once), level (of deflate),
// deflate(bytes, last, level) (a promise of deflate_slice's answer, by
// default deflate_slice here) with depth (how many slices it is given at
// once, 1 by default), progress(done, total) after each slice,
// cancelled() asked before each slice. It rejects with the error of a
// read, of the deflater, of the library, or with {cancelled: true}.
export async function write_zip(entries, sink, options = {}) {
  const slice = options.slice || (4 << 20);
  const level = options.level === undefined ? 6 : options.level;
  const deflate = options.deflate || (async (bytes, last) => deflate_slice(bytes, last, level));
  const depth = Math.max(1, options.depth || 1);
  const total = entries.reduce((sum, entry) => sum + entry.size, 0);
  let failure = null;
  let ended = false;
  const zip = new Zip((error, bytes, final) => {
    if (error) {
      failure = failure || error;
      return;
    }
    sink.write(bytes);
    if (final) ended = true;
  });
  let done = 0;
  // The slices given to the deflater and not yet in the zip, in their
  // order: {file, length, last, deflated (a promise)}.
  const under_way = [];
  // Puts the first slice under way into the zip, once deflated.
  const take_first = async () => {
    const {file, length, last, deflated} = under_way.shift();
    const {data, crc} = await deflated;
    file.crc = crc32_join(file.crc, crc, length);
    file.size += length;
    file.ondata(null, data, last);
    if (failure) throw failure;
    done += length;
    if (options.progress) options.progress(done, total);
  };
  try {
    for (const entry of entries) {
      const file = deflated_entry(entry.name, level);
      zip.add(file);
      let at = 0;
      do {
        if (options.cancelled && options.cancelled()) throw {cancelled: true};
        const length = Math.min(slice, entry.size - at);
        const bytes = await entry.read(at, length);
        if (bytes.length !== length) throw new Error(`${entry.name} read short`);
        at += length;
        const last = at === entry.size;
        under_way.push({file, length, last, deflated: deflate(bytes, last, level)});
        while (under_way.length >= depth) await take_first();
      } while (at < entry.size);
    }
    while (under_way.length > 0) await take_first();
    zip.end();
  } catch (error) {
    // The slices still under way are let go, their answers unheard.
    for (const left of under_way.splice(0)) left.deflated.catch(() => {});
    zip.terminate();
    throw error;
  }
  if (failure) throw failure;
  if (!ended) throw new Error("the zip did not end");
  sink.end();
}

// Returns a sink that folds what it is given into Blobs of about `fold`
// bytes; its result() is the Blob of all of it, size() its bytes and
// tail() its last few, to read it back by.
export function blob_sink(fold = 8 << 20) {
  const blobs = [];
  let pieces = [];
  let held = 0;
  let size = 0;
  let tail = new Uint8Array(0);
  const fold_pieces = () => {
    if (pieces.length) blobs.push(new Blob(pieces));
    pieces = [];
    held = 0;
  };
  return {
    write(bytes) {
      pieces.push(bytes);
      held += bytes.length;
      size += bytes.length;
      const last = new Uint8Array(Math.min(4096, tail.length + bytes.length));
      const from_bytes = Math.min(bytes.length, last.length);
      last.set(tail.subarray(tail.length - (last.length - from_bytes)), 0);
      last.set(bytes.subarray(bytes.length - from_bytes), last.length - from_bytes);
      tail = last;
      if (held >= fold) fold_pieces();
    },
    end() { fold_pieces(); },
    size() { return size; },
    tail() { return tail; },
    result() { return new Blob(blobs, {type: "application/zip"}); },
  };
}

// Returns an entry of `blob` named `name`.
export function blob_entry(name, blob) {
  return {
    name,
    size: blob.size,
    read: async (offset, length) => new Uint8Array(await blob.slice(offset, offset + length).arrayBuffer()),
  };
}
