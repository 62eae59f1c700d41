// The tool as a JavaScript function: run(args) resolves to the exit status,
// the console text and the file's bytes, without touching any file system.
// Works under Node (18 or later) and in browsers, directly or bundled.
import { argumentLimits, checkArguments } from './arguments.js';
import { checkModule, runCheckedModule } from './core.js';

export { argumentLimits };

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

function checkOptions(options, call) {
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${call}: options must be an object`);
  }
}

// A module compiled from `bytes`, which must be the tool's.
async function compileGiven(bytes, call) {
  let wasmModule;
  try {
    wasmModule = await WebAssembly.compile(bytes);
  } catch (error) {
    throw new TypeError(`${call}: options.wasmBinary is not a WebAssembly module (${error.message})`, {
      cause: error,
    });
  }
  checkModule(wasmModule, `${call}: options.wasmBinary`);
  return wasmModule;
}

// The compiled module: from options.wasmBinary when given (for a bundler
// that does not copy the .wasm file), else from the package's file, made
// once. Rejects with a TypeError for options that are not an object and
// bytes that are not the tool's module.
export async function compile(options = {}) {
  checkOptions(options, 'compile');
  if (options.wasmBinary !== undefined) {
    return compileGiven(options.wasmBinary, 'compile');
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
// Runs asked for together take their turns. Rejects, before any run, with a
// TypeError or RangeError for arguments no command line could carry, and a
// TypeError for options that are not an object or a module that is not the
// tool's.
export async function run(args, options = {}) {
  const words = checkArguments(args);
  checkOptions(options, 'run');
  let wasmModule;
  if (options.wasmModule !== undefined) {
    checkModule(options.wasmModule, 'run: options.wasmModule');
    wasmModule = options.wasmModule;
  } else if (options.wasmBinary !== undefined) {
    wasmModule = await compileGiven(options.wasmBinary, 'run');
  } else {
    wasmModule = await compile();
  }
  return runCheckedModule(wasmModule, words);
}

export const version = '0.0.0';
