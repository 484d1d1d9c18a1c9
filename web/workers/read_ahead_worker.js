// The reading worker's script: it reads the slices of one file at a time,
// from `at` to `total`, starting at `size` bytes and doubling up to
// `largest`, and hands each over, in their order, as soon as it and those
// before it are read, at most `ahead` more than the run has taken, each
// taken one making room for the next. A read of a file waits mostly for
// the browser, so up to `reading` of them are under way at once. Its
// page is web/workers/slice_feed.js, in the form's worker.

let file = null;
let reading = 0;  // reads under way, of this file or the last

// Starts the reads that the current file has room for.
function read_on() {
  while (file !== null && file.at < file.total && file.ahead > 0 && reading < file.reading) {
    const current = file;
    const from = current.at;
    const end = Math.min(current.total, from + current.size);
    current.at = end;
    current.size = Math.min(current.size * 2, current.largest);
    --current.ahead;
    ++reading;
    const read = current.blob.slice(from, end).arrayBuffer();
    read.then(() => {}, () => {}).then(() => {
      --reading;
      read_on();  // this file's next slice, or the next file's first
    });
    current.told = current.told.then(() => read).then((bytes) => {
      if (file === current) postMessage({id: current.id, bytes, expected: end - from}, [bytes]);
    }, (error) => {
      if (file !== current) return;
      postMessage({id: current.id, error: error && error.name || "Error"});
      file = null;
    });
  }
}

// {id, blob, at, total, size, largest, ahead, reading} starts a file;
// {id} makes room for one more slice of it, {id, stop} lets it go.
onmessage = (event) => {
  const message = event.data;
  if (message.blob) {
    file = Object.assign(message, {told: Promise.resolve()});
  } else if (file !== null && message.id === file.id) {
    if (message.stop) file = null;
    else ++file.ahead;
  }
  read_on();
};
