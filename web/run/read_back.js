// Reading back what the browser kept: a browser whose storage is full
// keeps Blobs that cannot be read, so nothing is offered as made before
// its size and its last bytes read back as they were written.

// The waits, in milliseconds, before each new try of what the browser did
// not keep (a file's run, or the zip): a Blob that the browser refused
// stays broken, and it refuses them while its storage is full, most often
// of Blobs that nothing holds any more but that it lets go of only some
// time later. Their sum bounds how long something that the browser truly
// cannot keep holds up the rest.
export const keep_waits = [250, 500, 1000, 2000];

// Returns a promise of true when `blob` holds `size` bytes and its last
// bytes are those of `tail` (the last bytes the run collected) and can be
// read.
export async function kept_whole(blob, size, tail) {
  if (blob.size !== size) return false;
  const count = Math.min(tail.length, size);
  try {
    const last = new Uint8Array(await blob.slice(size - count).arrayBuffer());
    return last.length === count && last.every((byte, i) => byte === tail[tail.length - count + i]);
  } catch (error) {
    return false;
  }
}

// Returns a promise of what the browser kept of the form's `answer` (as
// web/run/host.js declares it): {output, report}, each true when it can
// be read back whole.
export async function what_was_kept(answer) {
  const [output, report] = await Promise.all([
    answer.output === null ? false : kept_whole(answer.output, answer.outputSize, answer.outputTail),
    kept_whole(answer.console, answer.consoleKept, answer.consoleTail)]);
  return {output, report};
}
