// Runs the tool off the page's thread, and reads back the file it wrote into
// what the view draws, so that the page only hands typed arrays to WebGL.
// Loaded as a worker it answers { id, args } messages; loaded as a plain
// script (where a page opened from a file cannot start workers) it offers
// the same run as tolvaranRun.
import { runModule } from 'tolvaran-package/core.js';
import wasmBytes from 'tolvaran-package/dist/tolvaran-module.wasm';
import { meshOf } from './mesh.js';
import { readPlg } from './plg.js';

const compiled = WebAssembly.compile(wasmBytes);

// { status, stdout, stderr, file, object?, mesh? }: object and mesh when the
// run wrote an object, or problem when the file cannot be read as one.
async function run(args) {
  const result = await runModule(await compiled, args);
  if (result.status === 0 && result.file !== null && result.file.length > 0) {
    try {
      const object = readPlg(result.file);
      return { ...result, object, mesh: meshOf(object) };
    } catch (error) {
      return { ...result, problem: error.message };
    }
  }
  return result;
}

// The buffers a result hands over rather than copies.
function buffersOf(result) {
  const arrays = [result.file, result.object?.vertices, result.object?.sizes, result.object?.colors,
    result.object?.indices, result.mesh?.triangles, result.mesh?.edges, result.mesh?.vertices,
    result.mesh?.corners, result.mesh?.tints];
  return arrays.filter((array) => array).map((array) => array.buffer);
}

const inWorker = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
if (inWorker) {
  self.onmessage = async (event) => {
    const { id, args } = event.data;
    try {
      const result = await run(args);
      self.postMessage({ id, ...result }, buffersOf(result));
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
} else {
  self.tolvaranRun = run;
}
