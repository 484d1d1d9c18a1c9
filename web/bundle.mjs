// Bundles the page's modules with esbuild into the scripts that
// web/assemble.py puts inside the page, each one self-contained:
//   page.js      the page's script (web/page/main.js and what it imports,
//                the zip library with it), which holds the script of its
//                deflate workers as a text
//   worker.js    the form's worker (web/workers/run_worker.js), which
//                holds the scripts of its own workers as texts
//   runner.js    the runner and the host alone, as the global
//                rowcap_runner, for a test page that holds a core of its own
//   zip_stream.cjs  the zip writer with its library, for a test in node
//
//     node web/bundle.mjs NODE_MODULES OUT_FOLDER
import {createRequire} from "node:module";
import path from "node:path";
import {fileURLToPath} from "node:url";
import {readFile} from "node:fs/promises";

const [modules, out] = process.argv.slice(2);
if (!modules || !out) {
  console.error("usage: node web/bundle.mjs NODE_MODULES OUT_FOLDER");
  process.exit(2);
}
const esbuild = createRequire(path.join(path.resolve(modules), "noop.js"))("esbuild");
const web = path.dirname(fileURLToPath(import.meta.url));

// A library ("fflate") comes from the folder npm installed it in, and is
// named in the bundle by its own path in there, so that the bundle reads
// the same wherever that folder lies.
const libraries = {
  name: "libraries",
  setup(build) {
    build.onResolve({filter: /^[a-z@][^:]*$/}, async (args) => {
      if (args.namespace === "library") return undefined;
      const found = await build.resolve(args.path, {kind: args.kind, resolveDir: path.resolve(modules),
                                                    namespace: "library"});
      if (found.errors.length) return {errors: found.errors};
      return {path: path.relative(path.resolve(modules), found.path), namespace: "library",
              pluginData: found.path};
    });
    build.onLoad({filter: /.*/, namespace: "library"}, async (args) => ({
      contents: await readFile(args.pluginData, "utf8"),
      loader: "js",
      resolveDir: path.dirname(args.pluginData),
    }));
  },
};

// What every bundle shares: the libraries as above, the text as written
// (no minifying, UTF-8 kept), no source map, paths named from the page's
// folder.
const shared = {
  bundle: true,
  absWorkingDir: web,
  charset: "utf8",
  legalComments: "inline",
  logLevel: "warning",
  target: "es2020",
  plugins: [libraries],
};

// A module "worker-script:FILE" is the text of FILE's own bundle, from
// which a worker is made: a page opened from disk can load no worker file.
const worker_scripts = {
  name: "worker-script",
  setup(build) {
    build.onResolve({filter: /^worker-script:/}, (args) => ({
      path: path.relative(web, path.resolve(args.resolveDir, args.path.slice("worker-script:".length))),
      namespace: "worker-script",
    }));
    build.onLoad({filter: /.*/, namespace: "worker-script"}, async (args) => {
      const made = await esbuild.build({...shared, entryPoints: [path.join(web, args.path)], format: "iife",
                                        write: false});
      return {contents: `export default ${JSON.stringify(made.outputFiles[0].text)};`, loader: "js"};
    });
  },
};

const at = (file) => path.join(web, file);
await Promise.all([
  esbuild.build({...shared, entryPoints: [at("page/main.js")], format: "iife", outfile: path.join(out, "page.js"),
                 plugins: [worker_scripts, libraries]}),
  esbuild.build({...shared, entryPoints: [at("workers/run_worker.js")], format: "iife",
                 outfile: path.join(out, "worker.js"), plugins: [worker_scripts, libraries]}),
  esbuild.build({...shared, format: "iife", globalName: "rowcap_runner", outfile: path.join(out, "runner.js"),
                 stdin: {contents: 'export * from "./run/runner.js";\nexport {make_host} from "./run/host.js";\n',
                         resolveDir: web, sourcefile: "runner_for_tests.js"}}),
  esbuild.build({...shared, entryPoints: [at("page/zip_stream.js")], format: "cjs", platform: "node",
                 outfile: path.join(out, "zip_stream.cjs")}),
]);
