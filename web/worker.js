// The page's worker: runs the program on one file after another for the
// form (web/runner.js, which the page puts before this script), posting
// {id, type: "progress", done, total} while the input is read, then the
// answer with {id, type: "done"}.
(() => {
  "use strict";  // the script this runs in begins with the runner
  const core_ready = createRowcapCore({print: () => {}, printErr: () => {}});

  self.onmessage = async (event) => {
    const job = event.data;
    const core = await core_ready;
    const {answer, transfer} = rowcap_runner.run_job(core, job, (done, total) =>
        self.postMessage({id: job.id, type: "progress", done, total}));
    self.postMessage(Object.assign({id: job.id, type: "done"}, answer), transfer);
  };
})();
