// The tool as a JavaScript function: run(args) resolves to the exit status,
// the console text and the file's bytes, without touching any file system.
// Works under Node (18 or later) and in browsers, directly or bundled.
import { argumentLimits, checkArguments, kindOf } from './arguments.js';
import { runCheckedModule } from './core.js';

export { argumentLimits };

let compiled = null;
// Every module compile() gave: the only compiled modules run() takes, since
// a WebAssembly.Module keeps no bytes whose digest could be checked.
const madeHere = new WeakSet();

// The SHA-256 of dist/tolvaran-module.wasm, written in when the package is
// made.
const moduleDigest = '@MODULE_SHA256@';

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

// A copy of the caller's bytes, taken once, so that what is checked is
// what is compiled.
function copyOf(source, what) {
  if (ArrayBuffer.isView(source)) {
    return new Uint8Array(source.buffer, source.byteOffset, source.byteLength).slice();
  }
  try {
    return new Uint8Array(ArrayBuffer.prototype.slice.call(source, 0));
  } catch {
    throw new TypeError(`${what} must be an ArrayBuffer or a view of one, not ${kindOf(source)}`);
  }
}

// The SHA-256 of `bytes` in hex, by the Web Crypto API: global in browsers
// and in Node 19 and later, node:crypto's in Node 18. Browsers offer it
// only to secure contexts (https and localhost).
async function sha256Of(bytes, what) {
  let subtle = globalThis.crypto?.subtle;
  if (subtle === undefined && isNode()) {
    // A specifier in a variable, so that bundlers for the browser leave it.
    const cryptoModule = 'node:crypto';
    subtle = (await import(cryptoModule)).webcrypto.subtle;
  }
  if (subtle === undefined) {
    throw new TypeError(`${what} cannot be checked here: there is no crypto.subtle (a page that is not a secure context has none)`);
  }
  const digest = new Uint8Array(await subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A module compiled from `source`, which must be this package's own module,
// byte for byte (its digest then says its imports and exports are the
// tool's too): anything else is refused before it is instantiated.
async function compileGiven(source, call) {
  const what = `${call}: options.wasmBinary`;
  const bytes = copyOf(source, what);
  let wasmModule;
  try {
    wasmModule = await WebAssembly.compile(bytes);
  } catch (error) {
    throw new TypeError(`${what} is not a WebAssembly module (${error.message})`, { cause: error });
  }
  const digest = await sha256Of(bytes, what);
  if (digest !== moduleDigest) {
    throw new TypeError(`${what} is not the tolvaran module of this package: its SHA-256 is ${digest}, expected ${moduleDigest}`);
  }
  madeHere.add(wasmModule);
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
    compiled = loadWasm()
      .then((bytes) => WebAssembly.compile(bytes))
      .then((wasmModule) => {
        madeHere.add(wasmModule);
        return wasmModule;
      });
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
    wasmModule = options.wasmModule;
    if (!(wasmModule instanceof WebAssembly.Module)) {
      throw new TypeError('run: options.wasmModule must be a WebAssembly.Module');
    }
    if (!madeHere.has(wasmModule)) {
      throw new TypeError("run: options.wasmModule is not a module this package's compile() made");
    }
  } else if (options.wasmBinary !== undefined) {
    wasmModule = await compileGiven(options.wasmBinary, 'run');
  } else {
    wasmModule = await compile();
  }
  return runCheckedModule(wasmModule, words);
}

export const version = '0.0.0';
