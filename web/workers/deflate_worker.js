// The deflate worker's script: it deflates each slice of a zip's entry
// that it is given, as deflate_slice does, and hands back the deflated
// bytes and the slice's CRC-32. Its page is web/page/deflaters.js.

import {deflate_slice} from "../page/slice_deflate.js";

// {id, bytes, last, level} is a slice; the answer is {id, data, crc}, or
// {id, error} where it could not be deflated.
onmessage = (event) => {
  const {id, bytes, last, level} = event.data;
  let answer;
  try {
    const {data, crc} = deflate_slice(bytes, last, level);
    answer = {id, data, crc};
  } catch (error) {
    answer = {id, error: String(error && error.message || error)};
  }
  postMessage(answer, answer.data ? [answer.data.buffer] : []);
};
