// The page's worker: runs the program on one file after another for the
// form (web/runner.js, which the page puts before this script), posting
// {id, type: "progress", done, total} while the input is read, then the
// answer with {id, type: "done"}. It keeps every request its own code
// could make, so that a test can see there is none.
(() => {
  "use strict";  // the script this runs in begins with the runner
  const requests = [];

  function watch_requests() {
    const fetch_before = self.fetch;
    self.fetch = function (...what) {
      requests.push(String(what[0]));
      return fetch_before.apply(this, what);
    };
    const open_before = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (method, url, ...rest) {
      requests.push(String(url));
      return open_before.call(this, method, url, ...rest);
    };
    const import_before = self.importScripts;
    self.importScripts = function (...urls) {
      requests.push(...urls.map(String));
      return import_before.apply(this, urls);
    };
  }

  watch_requests();
  const core_ready = createRowcapCore({print: () => {}, printErr: () => {}});

  self.onmessage = async (event) => {
    const job = event.data;
    if (job.type === "requests") {
      const seen = performance.getEntriesByType("resource").map((entry) => entry.name);
      self.postMessage({id: job.id, type: "requests", requests: requests.concat(seen)});
      return;
    }
    const core = await core_ready;
    const {answer, transfer} = rowcap_runner.run_job(core, job, (done, total) =>
        self.postMessage({id: job.id, type: "progress", done, total}));
    self.postMessage(Object.assign({id: job.id, type: "done"}, answer), transfer);
  };
})();
