// One slice of a zip's entry deflated on its own, so that slices can be
// deflated side by side: a slice but the last ends on a byte boundary
// with a non-final block (a sync flush), the last with the final block,
// and the deflated slices one after another are the entry's deflate
// stream. Each slice's CRC-32 goes with it, which crc32_join joins.

import {Deflate} from "fflate";
import {crc32} from "./crc32.js";

// Returns {data (the deflated bytes), crc (of `bytes`)} of the slice
// `bytes`, the entry's `last` or not, deflated at `level`.
export function deflate_slice(bytes, last, level) {
  const pieces = [];
  let size = 0;
  const deflate = new Deflate({level}, (piece) => {
    pieces.push(piece);
    size += piece.length;
  });
  deflate.push(bytes, last);
  if (!last) deflate.flush(true);
  const data = pieces.length === 1 ? pieces[0] : new Uint8Array(size);
  if (pieces.length !== 1) {
    let at = 0;
    for (const piece of pieces) {
      data.set(piece, at);
      at += piece.length;
    }
  }
  return {data, crc: crc32(bytes)};
}
