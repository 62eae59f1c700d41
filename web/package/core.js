// One run of the tool's WebAssembly module, in a fresh instance with an
// empty in-memory folder as its working directory. Shared by the package's
// API (index.js) and the page's worker; it needs no file system and no
// Node or browser interface beyond WebAssembly.
import createTolvaran from './dist/tolvaran-module.mjs';

const decoder = new TextDecoder();

// Runs the tool with `args` (the words after the command name) on a
// compiled module. Resolves to { status, stdout, stderr, file }: the exit
// status, the console text exactly as written, and the bytes of the file
// named by args[0] when the run left one (else null).
export async function runModule(wasmModule, args) {
  const words = Array.from(args, String);
  const stdout = [];
  const stderr = [];
  let failInstantiation;
  const instantiationFailed = new Promise((resolve, reject) => {
    failInstantiation = reject;
  });
  const ready = createTolvaran({
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance), failInstantiation);
      return {};
    },
    preRun: [
      (module) => {
        // Every byte of standard output and standard error, unchanged.
        module.FS.init(
          null,
          (byte) => byte !== null && stdout.push(byte),
          (byte) => byte !== null && stderr.push(byte),
        );
        module.FS.mkdir('/work');
        module.FS.chdir('/work');
      },
    ],
    print() {},
    printErr() {},
  });
  const instance = await Promise.race([ready, instantiationFailed]);
  const status = instance.callMain(words);
  let file = null;
  if (words.length > 0) {
    try {
      file = instance.FS.readFile(words[0]);
    } catch {
      file = null;
    }
  }
  return {
    status,
    stdout: decoder.decode(new Uint8Array(stdout)),
    stderr: decoder.decode(new Uint8Array(stderr)),
    file,
  };
}
