// Writes a zip through the page's zip writer (web/page/zip_stream.js,
// bundled with its library for node) into a file, from synthetic entries
// whose byte at position p is
// pattern[p % pattern.length], the pattern being the numbered lines that
// tests/web/web_zip_stream_test.py makes too.
//
//     node tests/web/zip_stream_write.js OUT LEVEL NAME=SIZE...
"use strict";
const fs = require("fs");
const rowcap_zip = require(process.env.ROWCAP_ZIP_STREAM);

function pattern() {
  let text = "";
  for (let i = 0; text.length < 1048573; ++i) text += `line ${i} of the synthetic text\r\n`;
  return Buffer.from(text.slice(0, 1048573), "latin1");  // a length prime to the slices
}

async function main() {
  const [out, level, ...specs] = process.argv.slice(2);
  const bytes = pattern();
  const entries = specs.map((spec) => {
    const [name, size] = spec.split("=");
    return {
      name,
      size: Number(size),
      read: async (offset, length) => {
        const part = new Uint8Array(length);
        let at = 0;
        while (at < length) {
          const from = (offset + at) % bytes.length;
          const take = Math.min(bytes.length - from, length - at);
          part.set(bytes.subarray(from, from + take), at);
          at += take;
        }
        return part;
      },
    };
  });
  const fd = fs.openSync(out, "w");
  let most = 0;
  await rowcap_zip.write_zip(entries, {
    write(piece) { fs.writeSync(fd, piece); },
    end() { fs.closeSync(fd); },
  }, {level: Number(level), progress: () => { most = Math.max(most, process.memoryUsage().rss); }});
  console.log(`peak resident memory while writing: ${Math.round(most / 1048576)} MiB`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
