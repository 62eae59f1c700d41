// The imports and exports of a compiled WebAssembly module, as one string:
// what the package holds each of its modules to (core.js, check-core.js),
// written in when the package is made (build-package.mjs).
export function interfaceOf(wasmModule) {
  const imports = WebAssembly.Module.imports(wasmModule).map((i) => `${i.module}.${i.name}:${i.kind}`);
  const exports = WebAssembly.Module.exports(wasmModule).map((e) => `${e.name}:${e.kind}`);
  return JSON.stringify({ imports, exports });
}
