// One check by the checker's WebAssembly module, in a fresh instance: bytes
// held in memory, checked as tolvaran-check checks a file of the given
// name, with both of its reports from the one reading and, when asked for,
// each sound object's arrays. Shared by the package's API (index.js) and
// the page's worker; it needs no file system and no Node or browser
// interface beyond WebAssembly.
import { checkSettings, inputBytes } from './check-options.js';
import { Growing, objectOf } from './geometry.js';
import createTolvaranCheck from './dist/tolvaran-check-module.mjs';
import { instantiate, interfaceOf } from './interface.js';

const encoder = new TextEncoder();
// The reports are UTF-8; a name's bytes that are not come out as U+FFFD,
// as the JSON report writes them.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// The imports and exports of the checker's module, written in when the
// package is made: a module with any others is not the checker's.
const checkerInterface = '@CHECKER_INTERFACE@';

// Throws a TypeError unless `wasmModule` is the checker's compiled module.
export function checkCheckerModule(wasmModule, what = 'the module') {
  if (!(wasmModule instanceof WebAssembly.Module)) {
    throw new TypeError(`${what} must be a WebAssembly.Module`);
  }
  if (interfaceOf(wasmModule) !== checkerInterface) {
    throw new TypeError(`${what} is not the tolvaran-check module of this package (other imports or exports)`);
  }
}

// Every sound object's arrays in one array of each kind for the whole file,
// filled as the module reports each object, copied out of the module's
// memory once: no JavaScript object per vertex or polygon, and none per
// object beyond its name. Object o's vertices end at vertexEnds[o] (in
// vertices) and its polygons at polygonEnds[o]; polygonStarts has one start
// per polygon of the file into indices, and the end; indices count from
// each object's own first vertex. The module's line numbers are 64-bit; as
// doubles they are exact up to 2^53.
class FileGeometry {
  constructor() {
    this.index = new Growing(Float64Array);
    this.line = new Growing(Float64Array);
    this.names = [];
    this.vertexEnds = new Growing(Uint32Array);
    this.polygonEnds = new Growing(Uint32Array);
    this.xyz = new Growing(Float64Array);
    this.polygonStarts = new Growing(Uint32Array);
    this.polygonStarts.push(0);
    this.indices = new Growing(Uint16Array);
    this.surfaces = new Growing(Uint16Array);
    this.polygonLines = new Growing(Float64Array);
  }

  add(buffer, o) {
    this.index.push(o.index);
    this.line.push(o.line);
    this.names.push(decoder.decode(new Uint8Array(buffer, o.name, o.nameSize)));
    this.xyz.append(new Float64Array(buffer, o.xyz, 3 * o.vertexCount));
    this.vertexEnds.push(this.xyz.length / 3);
    const starts = new Uint32Array(buffer, o.polygonStart, o.polygonCount + 1);
    const base = this.indices.length;
    this.polygonStarts.room(o.polygonCount);
    for (let p = 1; p <= o.polygonCount; p++) {
      this.polygonStarts.array[this.polygonStarts.length++] = base + starts[p];
    }
    this.indices.append(new Uint16Array(buffer, o.indices, starts[o.polygonCount]));
    this.surfaces.append(new Uint16Array(buffer, o.surfaces, o.polygonCount));
    const lineWords = new Uint32Array(buffer, o.polygonLines, 2 * o.polygonCount);
    this.polygonLines.room(o.polygonCount);
    for (let p = 0; p < o.polygonCount; p++) {
      this.polygonLines.array[this.polygonLines.length++] = lineWords[2 * p] + lineWords[2 * p + 1] * 2 ** 32;
    }
    this.polygonEnds.push(this.surfaces.length);
  }

  done() {
    const arrays = {};
    for (const [key, value] of Object.entries(this)) {
      arrays[key] = value instanceof Growing ? value.done() : value;
    }
    return { count: this.names.length, ...arrays };
  }
}

// `text` as a NUL-terminated UTF-8 string in the instance's memory.
function heapString(instance, text) {
  const bytes = encoder.encode(text);
  const at = instance._malloc(bytes.length + 1);
  if (at === 0) {
    throw new Error('the checker has no memory for its arguments');
  }
  instance.HEAPU8.set(bytes, at);
  instance.HEAPU8[at + bytes.length] = 0;
  return at;
}

// `form` is how the geometry is given, when settings.geometry asks for it:
// 'objects', an array of each object's own arrays (check()'s), or 'file',
// the file's arrays (FileGeometry's), which cost by the file, not by its
// number of objects.
async function checkOnce(wasmModule, bytes, settings, call, form = 'objects') {
  let offset = 0;
  const geometry = settings.geometry ? new FileGeometry() : null;
  const instance = await instantiate(createTolvaranCheck, wasmModule, {
    // What the module's entry asks for (runtime/check-module.js): the next
    // block of the input, and each sound object.
    checkInput: {
      read(heap, at, size) {
        const n = Math.min(size, bytes.length - offset);
        heap.set(bytes.subarray(offset, offset + n), at);
        offset += n;
        if (n > 0 && settings.onProgress !== null) {
          settings.onProgress(offset, bytes.length);
        }
        return n;
      },
      object(buffer, o) {
        geometry.add(buffer, o);
      },
    },
  });
  let fields;
  try {
    const file = heapString(instance, settings.name);
    const words = instance._malloc(4 * Math.max(1, settings.words.length));
    settings.words.forEach((word, i) => {
      instance.HEAPU32[(words >> 2) + i] = heapString(instance, word);
    });
    const outcome = instance._tolvaran_check_input(file, words, settings.words.length, settings.geometry ? 1 : 0);
    fields = instance.HEAPU32.slice(outcome >> 2, (outcome >> 2) + 7);
  } catch (error) {
    if (error instanceof WebAssembly.RuntimeError) {
      // A trap or an abort: whatever stops the module stops the check.
      throw new Error(`the checker stopped abnormally: ${error.message}`, { cause: error });
    }
    throw error;
  }
  const textOf = (at, size) => decoder.decode(instance.HEAPU8.subarray(at, at + size));
  const [status, textAt, textSize, jsonAt, jsonSize, complaintAt, complaintSize] = fields;
  const complaint = textOf(complaintAt, complaintSize).replace(/^tolvaran-check: /, '').trimEnd();
  if (complaint !== '') {
    // Refused before any reading (a code the checker does not know, or an
    // error that cannot be ignored): the caller's options are wrong.
    if (jsonSize === 0) {
      throw new TypeError(`${call}: ${complaint}`);
    }
    throw new Error(`the checker failed: ${complaint}`);
  }
  let shape = null;
  if (geometry) {
    const file = geometry.done();
    shape = form === 'file' ? file : Array.from({ length: file.count }, (_, o) => objectOf(file, o, true));
  }
  const result = {
    status,
    report: JSON.parse(textOf(jsonAt, jsonSize)),
    text: textOf(textAt, textSize),
    geometry: shape,
  };
  instance._tolvaran_check_release();
  return result;
}

// One check at a time: each holds a whole instance, so checks asked for
// together wait their turn instead of holding many instances at once.
let queue = Promise.resolve();

function inTurn(step) {
  const result = queue.then(step);
  queue = result.catch(() => {});
  return result;
}

// Checks `input` (a string, as UTF-8, or bytes) on the checker's compiled
// module as tolvaran-check checks a file named options.name with those
// bytes ('input.plg' by default; '-' as its standard input). Resolves to
// { status, report, text, geometry }: the exit status, the JSON report
// parsed, the text report as the command prints it, and (with
// options.geometry) each sound object's arrays, else null. Rejects with a
// TypeError for input or options it cannot take and a module that is not
// the checker's. For the page's worker, which compiles the module itself.
// The input is copied at the call, before the check's turn comes.
// With `form` 'file', the geometry is the file's arrays (FileGeometry's, and
// objectOf for an object of them) rather than an array of objects.
export async function checkWithModule(wasmModule, input, options = {}, form = 'objects') {
  checkCheckerModule(wasmModule);
  const settings = checkSettings(options, 'checkWithModule');
  const bytes = inputBytes(input, 'checkWithModule');
  return inTurn(() => checkOnce(wasmModule, bytes, settings, 'checkWithModule', form));
}

// checkWithModule for a caller that has checked the module, the input and
// the options itself (checkSettings, inputBytes).
export function checkCheckedModule(wasmModule, bytes, settings, call) {
  return inTurn(() => checkOnce(wasmModule, bytes, settings, call));
}
