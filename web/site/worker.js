// Runs the tool off the page's thread. Loaded as a worker it answers
// { id, args } messages; loaded as a plain script (where a page opened from
// a file cannot start workers) it offers the same run as tolvaranRun.
import { runModule } from 'tolvaran-package/core.js';
import wasmBytes from 'tolvaran-package/dist/tolvaran-module.wasm';

const compiled = WebAssembly.compile(wasmBytes);

async function run(args) {
  return runModule(await compiled, args);
}

const inWorker = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
if (inWorker) {
  self.onmessage = async (event) => {
    const { id, args } = event.data;
    try {
      const result = await run(args);
      self.postMessage({ id, ...result }, result.file ? [result.file.buffer] : []);
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
} else {
  self.tolvaranRun = run;
}
