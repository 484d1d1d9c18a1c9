// The collectors of what a run writes (its output, its console and its
// standard error): into one array for window.rowcap.convert, into Blob
// parts for the form, each with the same face, which web/run/host.js
// writes into and web/run/runner.js reads the answer from.

// Large parts, so that each copy is made once in few calls: the bytes of
// one Blob part.
const blob_part = 16 << 20;

// Returns a collector of bytes into one array that grows by doubling,
// starting at `capacity` bytes, up to `limit` bytes; add returns false
// for bytes past it, or past what the browser can give an array. Its
// result is the array; it keeps no first or last bytes apart, since the
// result is whole.
export function array_collector(capacity, limit = Infinity) {
  let bytes = new Uint8Array(Math.max(Math.min(capacity, limit), 1024));
  let used = 0;
  return {
    too_large: false,
    add(view) {
      if (used + view.length > limit) {
        this.too_large = true;
        return false;
      }
      if (used + view.length > bytes.length) {
        let size = bytes.length;
        while (used + view.length > size) size *= 2;
        let larger;
        try {
          larger = new Uint8Array(Math.min(size, limit));
        } catch (error) {
          this.too_large = true;
          return false;
        }
        larger.set(bytes.subarray(0, used));
        bytes = larger;
      }
      bytes.set(view, used);
      used += view.length;
      return true;
    },
    size() { return used; },
    head() { return null; },
    tail() { return null; },
    kept() { return used; },
    left_out() { return 0; },
    result() { return bytes.subarray(0, used); },
  };
}

// The line that stands in a report, kept as its beginning and its end,
// for the bytes left out between them: CP866 with CR LF, as the report.
function left_out_line(bytes) {
  const text = `\r\n[... ${bytes} байт отчёта пропущено: он слишком велик, чтобы браузер хранил его целиком ...]\r\n`;
  const cp866 = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    // The Cyrillic letters here: А-п at 0x80-0xAF, р-я at 0xE0-0xEF, ё at 0xF1.
    cp866[i] = c < 128 ? c : c === 0x451 ? 0xF1 : c >= 0x440 ? c - 0x440 + 0xE0 : c - 0x410 + 0x80;
  }
  return cp866;
}

// Returns a collector of bytes into Blob parts of `blob_part` bytes, which
// also keeps the first `keep` bytes and the last 4 KiB. Past `limit`
// bytes it keeps only the lines that end within it and, at the end, the
// whole lines of the last 4 KiB, with a line between them that tells
// how much was left out. Where `maker` is given (see
// web/workers/blob_maker.js), the full parts go to it to be made into
// Blobs on another thread: its part(view) takes the bytes of `view` and
// the buffer they lie in, and returns what stands for the part until its
// blob(parts, type) gives a promise of the Blob of them all; its
// staging(size, any_size) gives the array that takes the next part, of
// `size` bytes or, with `any_size` true, of any size it holds at hand
// (the output's parts take the slices of the input that the run has
// read, as this collector's `any_size` says), its reuse(staging) takes
// back one whose bytes are no longer needed, and its part_size is the
// bytes of a part, fewer than here, so that the parts go on while the
// run writes and few are left to make when it ends.
export function blob_collector(keep, limit = Infinity, maker = null, any_size = false) {
  const parts = [];
  const part_size = maker ? maker.part_size : blob_part;
  // The staging grows by doubling up to a part, so that a small file
  // costs little; a maker's is a whole part, one that an earlier run
  // used where it can.
  let staging = maker ? maker.staging(part_size, any_size) : new Uint8Array(64 * 1024);
  let staged = 0;
  let total = 0;
  let kept = 0;          // bytes in the parts and the staging
  let cut = false;       // the limit was reached
  let cut_out = 0;       // bytes left out, once the result is made
  const head = new Uint8Array(keep);
  let head_size = 0;
  let tail = new Uint8Array(0);
  const stage = (view) => {
    // A full staging becomes a part only when more comes, so that the
    // last bytes kept are still at hand when the limit cuts them.
    let at = 0;
    while (at < view.length) {
      if (staged === staging.length && !maker && staging.length < part_size) {
        const larger = new Uint8Array(Math.min(part_size, staging.length * 2));
        larger.set(staging);
        staging = larger;
      } else if (staged === staging.length && maker) {
        parts.push(maker.part(staging));
        staging = maker.staging(part_size, any_size);
        staged = 0;
      } else if (staged === staging.length) {
        // A Blob copies its bytes: the same staging takes the next part,
        // its memory already at hand.
        parts.push(new Blob([staging]));
        staged = 0;
      }
      const take = Math.min(staging.length - staged, view.length - at);
      staging.set(view.subarray(at, at + take), staged);
      staged += take;
      at += take;
    }
    kept += view.length;
  };
  return {
    too_large: false,  // never: what passes the limit is left out
    add(view) {
      if (head_size < keep) {
        const take = Math.min(keep - head_size, view.length);
        head.set(view.subarray(0, take), head_size);
        head_size += take;
      }
      const last = new Uint8Array(Math.min(4096, tail.length + view.length));
      const from_view = Math.min(view.length, last.length);
      last.set(tail.subarray(tail.length - (last.length - from_view)), 0);
      last.set(view.subarray(view.length - from_view), last.length - from_view);
      tail = last;
      total += view.length;
      if (cut) return true;
      if (kept + view.length <= limit) {
        stage(view);
        return true;
      }
      // The limit is reached: what is kept ends with the last line end
      // before it, which lies in the bytes being staged.
      cut = true;
      stage(view.subarray(0, limit - kept));
      const end = staging.subarray(0, staged).lastIndexOf(10);
      const dropped = end < 0 ? staged : staged - (end + 1);
      staged -= dropped;
      kept -= dropped;
      return true;
    },
    size() { return total; },
    head() { return head.slice(0, head_size); },
    tail() { return tail; },  // once the result is made, the bytes it ends with
    // Returns the bytes that the result holds, and of those left out.
    kept() { return kept; },
    left_out() { return cut_out; },
    // Returns the Blob, or with a maker a promise of it.
    result() {
      // A result of one part is made here, with no wait for another
      // thread; the last of many goes where the others went.
      const last = staging.subarray(0, staged);
      if (maker && parts.length > 0) {
        if (staged > 0) parts.push(maker.part(last));
      } else {
        if (staged > 0) parts.push(new Blob([last]));
        // The Blob has copied its bytes: the staging may take the next
        // run's.
        if (maker) maker.reuse(staging);
      }
      staged = 0;
      if (cut) {
        const first_line = tail.indexOf(10) + 1;
        const ending = tail.subarray(first_line);
        const line = left_out_line(total - kept - ending.length);
        parts.push(new Blob([line]), new Blob([ending]));
        kept += line.length + ending.length;
        cut_out = total - kept + line.length;
        tail = ending.slice();  // what the result ends with
      }
      const type = "application/octet-stream";
      return maker ? maker.blob(parts, type) : new Blob(parts, {type});
    },
  };
}
