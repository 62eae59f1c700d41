// The imports and exports of a compiled WebAssembly module, as one string:
// what the package holds each of its modules to (core.js, check-core.js),
// written in when the package is made (build-package.mjs).
export function interfaceOf(wasmModule) {
  const imports = WebAssembly.Module.imports(wasmModule).map((i) => `${i.module}.${i.name}:${i.kind}`);
  const exports = WebAssembly.Module.exports(wasmModule).map((e) => `${e.name}:${e.kind}`);
  return JSON.stringify({ imports, exports });
}

// A fresh instance of an emscripten module factory on a compiled module,
// with `settings` for the factory (preRun, the entry's callbacks). Resolves
// to the instance, or rejects with what instantiation threw: the factory's
// own promise never settles when instantiation fails.
export async function instantiate(factory, wasmModule, settings) {
  let failInstantiation;
  const instantiationFailed = new Promise((resolve, reject) => {
    failInstantiation = reject;
  });
  const ready = factory({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasmModule, imports)
        .then((instance) => receive(instance))
        .catch(failInstantiation);
      return {};
    },
    print() {},
    printErr() {},
    ...settings,
  });
  return Promise.race([ready, instantiationFailed]);
}

// preRun's step that sends every byte of standard output and standard
// error, unchanged, into the two arrays.
export function collectConsole(module, stdout, stderr) {
  module.FS.init(
    null,
    (byte) => byte !== null && stdout.push(byte),
    (byte) => byte !== null && stderr.push(byte),
  );
}
