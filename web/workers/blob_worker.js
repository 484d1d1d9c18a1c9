// The Blob worker's script: it makes a Blob of the bytes of each part it
// is given, hands a whole part's buffer back to take another, and gives
// the Blobs of the parts asked for, once. Its page is
// web/workers/blob_maker.js, in the form's worker.

const made = new Map();  // part -> Blob

// {part, buffer, size} is a part's bytes; {id, parts} asks for the Blobs
// of `parts`, answered as {id, blobs}.
onmessage = (event) => {
  const message = event.data;
  if (message.buffer) {
    made.set(message.part, new Blob([new Uint8Array(message.buffer, 0, message.size)]));
    if (message.size === message.buffer.byteLength) {
      postMessage({buffer: message.buffer}, [message.buffer]);
    }
  } else {
    postMessage({id: message.id, blobs: message.parts.map((part) => made.get(part))});
    for (const part of message.parts) made.delete(part);
  }
};
