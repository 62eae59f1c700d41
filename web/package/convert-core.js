// One run of the converter's WebAssembly module, in a fresh instance whose
// file system holds the input alone: the input's bytes as input.FROM in an
// empty folder, converted to output.TO as `tolvaran-convert OPTIONS
// input.FROM output.TO` would convert them, and every file the run leaves
// read back. Used by the package's API (index.js); it needs no file system
// and no Node or browser interface beyond WebAssembly.
import createTolvaranConvert from './dist/tolvaran-convert-module.mjs';
import { collectConsole, instantiate, interfaceOf } from './interface.js';

const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// The imports and exports of the converter's module, written in when the
// package is made: a module with any others is not the converter's.
const converterInterface = '@CONVERTER_INTERFACE@';

// Throws a TypeError unless `wasmModule` is the converter's compiled module.
export function checkConverterModule(wasmModule, what = 'the module') {
  if (!(wasmModule instanceof WebAssembly.Module)) {
    throw new TypeError(`${what} must be a WebAssembly.Module`);
  }
  if (interfaceOf(wasmModule) !== converterInterface) {
    throw new TypeError(`${what} is not the tolvaran-convert module of this package (other imports or exports)`);
  }
}

// settings.input and settings.output, where given, name the two files (the
// names reach what the converter writes: an object named after its file, an
// OBJ's mtllib line), and settings.beside holds the files beside the input
// by name (a .gltf's buffers), for the page.
async function convertOnce(wasmModule, bytes, settings, call) {
  const stdout = [];
  const stderr = [];
  const input = settings.input ?? `input.${settings.from}`;
  const output = settings.output ?? `output.${settings.to}`;
  const beside = settings.beside ?? {};
  const instance = await instantiate(createTolvaranConvert, wasmModule, {
    noInitialRun: true,
    preRun: [
      (module) => {
        collectConsole(module, stdout, stderr);
        module.FS.mkdir('/work');
        module.FS.chdir('/work');
      },
    ],
  });
  instance.FS.writeFile(input, bytes);
  for (const [name, contents] of Object.entries(beside)) {
    instance.FS.writeFile(name, contents);
  }
  let status;
  try {
    status = instance.callMain([...settings.words, input, output]);
  } catch (error) {
    throw new Error(`the converter stopped abnormally: ${error?.message ?? error}`, { cause: error });
  }
  const messages = decoder.decode(new Uint8Array(stderr));
  if (status === 2) {
    // The command line was refused: the caller's options are wrong.
    throw new TypeError(`${call}: ${messages.replace(/^tolvaran-convert: /, '').trimEnd()}`);
  }
  // The output and the files beside it (an OBJ's MTL), by name.
  const files = {};
  for (const name of instance.FS.readdir('/work')) {
    if (name !== '.' && name !== '..' && name !== input && !Object.hasOwn(beside, name)) {
      files[name] = instance.FS.readFile(name);
    }
  }
  const converted = files[output] ?? null;
  delete files[output];
  let report = null;
  if (status === 0) {
    report = settings.json ? JSON.parse(messages.slice(messages.lastIndexOf('\n{') + 1)) : messages;
  }
  return { status, bytes: converted, files, report, stderr: messages };
}

// One conversion at a time: each holds a whole instance.
let queue = Promise.resolve();

// Converts `bytes` on the compiled module, for a caller that has checked
// the module, the input and the options itself (convertSettings, inputBytes).
export function convertCheckedModule(wasmModule, bytes, settings, call) {
  const result = queue.then(() => convertOnce(wasmModule, bytes, settings, call));
  queue = result.catch(() => {});
  return result;
}
