// The tool as a JavaScript function: run(args) resolves to the exit status,
// the console text and the file's bytes, without touching any file system.
// Works under Node (18 or later) and in browsers, directly or bundled.
import { runModule } from './core.js';

let compiled = null;

function isNode() {
  return typeof process === 'object' && process !== null && typeof process.versions?.node === 'string';
}

async function loadWasm() {
  const url = new URL('./dist/tolvaran-module.wasm', import.meta.url);
  if (isNode()) {
    // A specifier in a variable, so that bundlers for the browser leave it.
    const fsModule = 'node:fs/promises';
    const { readFile } = await import(fsModule);
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`cannot load ${url}: ${response.status}`);
  }
  return response.arrayBuffer();
}

// The compiled module, made once: from options.wasmBinary when given (for
// a bundler that does not copy the .wasm file), else from the package's file.
export function compile(options = {}) {
  if (options.wasmBinary !== undefined) {
    return WebAssembly.compile(options.wasmBinary);
  }
  if (compiled === null) {
    compiled = loadWasm().then((bytes) => WebAssembly.compile(bytes));
    compiled.catch(() => {
      compiled = null;
    });
  }
  return compiled;
}

// Runs the tool with `args`, the words after the command name, as the
// command line would pass them: run(['ball.plg', 'ball', '300', '30', '15',
// '10']). The file is written in an empty in-memory folder and returned.
export async function run(args, options = {}) {
  if (!Array.isArray(args)) {
    throw new TypeError('run(args): args must be an array of strings');
  }
  const wasmModule = options.wasmModule ?? (await compile(options));
  return runModule(wasmModule, args);
}

export const version = '0.0.0';
