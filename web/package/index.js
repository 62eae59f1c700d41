// The tool, its checker and its converter as JavaScript functions:
// run(args) resolves to the exit status, the console text and the file's
// bytes, check(input) to the checker's reports of a PLG file, and
// convert(input, { from, to }) to the converted bytes and the converter's
// report, without touching any file system.
// Works under Node (18 or later) and in browsers, directly or bundled.
import { argumentLimits, checkArguments, kindOf } from './arguments.js';
import { checkCheckedModule } from './check-core.js';
import { checkSettings, inputBytes } from './check-options.js';
import { convertCheckedModule } from './convert-core.js';
import { convertSettings } from './convert-options.js';
import { runCheckedModule } from './core.js';

export { argumentLimits };

// The SHA-256 of dist/tolvaran-module.wasm, dist/tolvaran-check-module.wasm
// and dist/tolvaran-convert-module.wasm, written in when the package is made.
const moduleDigest = '@MODULE_SHA256@';
const checkerDigest = '@CHECKER_SHA256@';
const converterDigest = '@CONVERTER_SHA256@';

// The package's two modules: each one's digest, its file, how messages
// name it, the compiled module once made, and every module this package
// compiled for it: the only compiled modules run() and check() take, since
// a WebAssembly.Module keeps no bytes whose digest could be checked.
const tool = {
  digest: moduleDigest,
  file: 'dist/tolvaran-module.wasm',
  title: 'the tolvaran module',
  maker: 'compile()',
  compiled: null,
  madeHere: new WeakSet(),
};
const checker = {
  digest: checkerDigest,
  file: 'dist/tolvaran-check-module.wasm',
  title: 'the tolvaran-check module',
  maker: 'compileChecker()',
  compiled: null,
  madeHere: new WeakSet(),
};
const converter = {
  digest: converterDigest,
  file: 'dist/tolvaran-convert-module.wasm',
  title: 'the tolvaran-convert module',
  maker: 'compileConverter()',
  compiled: null,
  madeHere: new WeakSet(),
};

function isNode() {
  return typeof process === 'object' && process !== null && typeof process.versions?.node === 'string';
}

async function loadWasm(which) {
  // A literal URL for each, so that bundlers find and copy both files.
  const url =
    which === tool
      ? new URL('./dist/tolvaran-module.wasm', import.meta.url)
      : which === checker
        ? new URL('./dist/tolvaran-check-module.wasm', import.meta.url)
        : new URL('./dist/tolvaran-convert-module.wasm', import.meta.url);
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

// A module compiled from `source`, which must be this package's own module
// `which`, byte for byte (its digest then says its imports and exports are
// that module's too): anything else is refused before it is instantiated.
async function compileGiven(which, source, call) {
  const what = `${call}: options.wasmBinary`;
  const bytes = copyOf(source, what);
  let wasmModule;
  try {
    wasmModule = await WebAssembly.compile(bytes);
  } catch (error) {
    throw new TypeError(`${what} is not a WebAssembly module (${error.message})`, { cause: error });
  }
  const digest = await sha256Of(bytes, what);
  if (digest !== which.digest) {
    throw new TypeError(`${what} is not ${which.title} of this package: its SHA-256 is ${digest}, expected ${which.digest}`);
  }
  which.madeHere.add(wasmModule);
  return wasmModule;
}

// The package's own file of `which`, compiled, once its bytes are found
// to be the module the package was made with: a file edited or damaged
// since is refused (an Error, the caller having given nothing wrong).
// Where there is no crypto.subtle (a page that is not a secure context)
// the file cannot be checked, and is taken as it is served.
async function compileOwn(which) {
  const bytes = await loadWasm(which);
  if (globalThis.crypto?.subtle !== undefined || isNode()) {
    const digest = await sha256Of(bytes, `the package's ${which.file}`);
    if (digest !== which.digest) {
      throw new Error(`the package's ${which.file} is not ${which.title} of this package: its SHA-256 is ${digest}, expected ${which.digest}`);
    }
  }
  const wasmModule = await WebAssembly.compile(bytes);
  which.madeHere.add(wasmModule);
  return wasmModule;
}

// The compiled module `which`: from options.wasmBinary when given, else
// from the package's file, made once.
async function compileModule(which, options, call) {
  checkOptions(options, call);
  if (options.wasmBinary !== undefined) {
    return compileGiven(which, options.wasmBinary, call);
  }
  if (which.compiled === null) {
    which.compiled = compileOwn(which);
    which.compiled.catch(() => {
      which.compiled = null;
    });
  }
  return which.compiled;
}

// The module a call runs on: options.wasmModule (one this package compiled
// for it), options.wasmBinary (its bytes, held to its digest), or the
// package's own. Given both, each is held to its rule: bytes that are not
// the module are refused even beside a module that is.
async function moduleFor(which, options, call) {
  const { wasmModule, wasmBinary } = options;
  if (wasmModule !== undefined) {
    if (!(wasmModule instanceof WebAssembly.Module)) {
      throw new TypeError(`${call}: options.wasmModule must be a WebAssembly.Module`);
    }
    if (!which.madeHere.has(wasmModule)) {
      throw new TypeError(`${call}: options.wasmModule is not a module this package's ${which.maker} made`);
    }
    if (wasmBinary !== undefined) {
      await compileGiven(which, wasmBinary, call);
    }
    return wasmModule;
  }
  if (wasmBinary !== undefined) {
    return compileGiven(which, wasmBinary, call);
  }
  return compileModule(which, {}, call);
}

// The tool's compiled module: from options.wasmBinary when given (for a
// bundler that does not copy the .wasm file), else from the package's
// file, made once. Rejects with a TypeError for options that are not an
// object and bytes that are not the tool's module.
export async function compile(options = {}) {
  return compileModule(tool, options, 'compile');
}

// The checker's compiled module, as compile() gives the tool's.
export async function compileChecker(options = {}) {
  return compileModule(checker, options, 'compileChecker');
}

// The converter's compiled module, as compile() gives the tool's.
export async function compileConverter(options = {}) {
  return compileModule(converter, options, 'compileConverter');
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
  return runCheckedModule(await moduleFor(tool, options, 'run'), words);
}

// Checks `input`, the text (a string, read as UTF-8) or the bytes of a PLG
// file, as tolvaran-check checks a file named options.name with those
// bytes. Resolves to { status, report, text, geometry }. Checks asked for
// together take their turns. Rejects, before any check, with a TypeError
// for input that is neither, options check does not take, or a module
// that is not the checker's.
export async function check(input, options = {}) {
  checkOptions(options, 'check');
  const { wasmBinary, wasmModule, ...rest } = options;
  const settings = checkSettings(rest, 'check', ['wasmBinary', 'wasmModule']);
  const bytes = inputBytes(input, 'check');
  return checkCheckedModule(await moduleFor(checker, { wasmBinary, wasmModule }, 'check'), bytes, settings, 'check');
}

// Converts `input` (a string, as UTF-8, or bytes) from the format
// options.from to options.to as `tolvaran-convert OPTIONS input.FROM
// output.TO` would, the other options being the converter's (scale, fit,
// decimals, surface, force, noSplit, ascii, json). Resolves to { status,
// bytes, files, report, stderr }: the exit status (0, or 1 for an input that
// cannot be converted as asked, 3 for a file that cannot be read), the
// output's bytes (null when none was written), the files written beside it
// by name (an OBJ's output.mtl), the report (the JSON document parsed, or
// with json false its text; null unless converted) and standard error as
// written. Conversions asked for together take their turns. Rejects with a
// TypeError for input or options it cannot take (the converter's refusal
// of a value included) and a module that is not the converter's.
export async function convert(input, options = {}) {
  checkOptions(options, 'convert');
  const settings = convertSettings(options, 'convert');
  const bytes = inputBytes(input, 'convert');
  const { wasmBinary, wasmModule } = options;
  return convertCheckedModule(await moduleFor(converter, { wasmBinary, wasmModule }, 'convert'), bytes, settings, 'convert');
}

export const version = '0.0.0';
