// The making of the core: the program compiled to WebAssembly, whose
// script (createRowcapCore) the page holds before its own. Where the
// browser can suspend WebAssembly while a promise is pending
// (WebAssembly.Suspending and WebAssembly.promising), the form's worker
// makes one whose reads may wait for a promise, as host.js's read
// allows.

// Whether this browser can suspend WebAssembly on a promise.
export const can_wait = () => typeof WebAssembly.Suspending === "function" &&
    typeof WebAssembly.promising === "function";

// The one import of the core that may return a promise: host.js's read,
// as web/entry.cc's back end imports it.
const waiting_import = "host_read";

// Returns a promise of the core, its console and standard error silent.
export function make_core() {
  return createRowcapCore({print: () => {}, printErr: () => {}});
}

// Returns a promise of the core whose read may return a promise, on which
// the run then waits, and of its run made to return a promise of the
// status: {core, run}, run null where the browser cannot wait. The
// core's script instantiates its WebAssembly itself, so its imports are
// taken on their way there, the one that waits wrapped by its name.
export async function make_waiting_core() {
  if (!can_wait()) return {core: await make_core(), run: null};
  const instantiate = WebAssembly.instantiate;
  let instance = null;
  WebAssembly.instantiate = async (binary, imports) => {
    WebAssembly.instantiate = instantiate;
    for (const table of Object.values(imports)) {
      if (typeof table[waiting_import] === "function") {
        table[waiting_import] = new WebAssembly.Suspending(table[waiting_import]);
      }
    }
    const made = await instantiate(binary, imports);
    instance = made.instance;
    return made;
  };
  const core = await make_core();
  let run = null;
  try {
    if (instance !== null) run = WebAssembly.promising(instance.exports.rowcap_run);
  } catch (error) {
    run = null;  // not an export of WebAssembly
  }
  return {core, run};
}
