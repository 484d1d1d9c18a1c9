// window.rowcap.convert: the program run on bytes given whole, on the
// page's own thread, for tests and for anyone who drives the page from a
// script. The form's files never wait for it.

import {make_core} from "../run/core.js";
import {run_job} from "../run/runner.js";

// The most bytes of a console that convert returns whole; the build sets it.
const console_limit = Number(document.querySelector('meta[name="rowcap-console-limit"]').content);

// The core on the page's own thread, made at the first call: the bytes
// it is given are read where they are, with no copy to hand over.
let page_core = null;

// Returns a promise of {status, console, output} of `rowcap name
// lengthText [flagText]` (`rowcap --utf8 ...` with options.utf8 true,
// `rowcap --width ...` with options.width true;
// false, the default, counts bytes) run on `bytes` in a folder that holds
// only that file, its console redirected to a file; output is null when
// no file was made. It runs on the page's thread, through the same runner
// as the form's worker. It rejects with a TypeError a name that is no
// string and bytes that are neither a Uint8Array nor an ArrayBuffer, and
// with a RangeError a console past its limit (1 GiB as built) or an
// output the browser cannot hold in one array.
async function convert(name, bytes, lengthText, flagText, options) {
  if (typeof name !== "string") throw new TypeError("rowcap.convert: the name must be a string");
  if (!(bytes instanceof Uint8Array) && !(bytes instanceof ArrayBuffer)) {
    throw new TypeError("rowcap.convert: the bytes must be a Uint8Array or an ArrayBuffer");
  }
  if (page_core === null) page_core = make_core();
  const core = await page_core;
  const job = {name, length: String(lengthText),
               flag: flagText === undefined || flagText === null ? null : String(flagText),
               bytes: bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes),
               encoding: options && options.width === true ? "width"
                         : options && options.utf8 === true ? "utf8" : "bytes",
               reportLimit: console_limit};
  const {answer} = run_job(core, job, () => {});
  if (answer.tooLarge) {
    throw new RangeError("rowcap.convert: the console or the output is too large to keep whole");
  }
  return {status: answer.status, console: answer.console, output: answer.output};
}

// Offers convert as window.rowcap.convert.
export function offer_convert() {
  window.rowcap = {convert};
}
