// Stages the npm package and packs it:
//   node build-package.mjs --version V --node tolvaran-node.cjs
//        --module tolvaran-module.mjs --check-node tolvaran-check-node.cjs
//        --check-module tolvaran-check-module.mjs
//        --convert-node tolvaran-convert-node.cjs
//        --convert-module tolvaran-convert-module.mjs --out STAGING --pack FOLDER
// Each module's .wasm lies beside its .js (and the checker command's
// .worker.js, its threads' script, packed as .worker.cjs). The package's files come from
// web/package, with the version written into package.json and index.js,
// the modules' SHA-256 into index.js and the commands, and their interfaces
// into core.js, check-core.js and convert-core.js. The commands,
// bin/tolvaran.js, bin/tolvaran-check.js and bin/tolvaran-convert.js with
// the arguments.js they import, are bundled by esbuild into one CommonJS
// file each (bin/COMMAND.cjs): Node starts that sooner than an ES module.
import { chmodSync, copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { build } from 'esbuild';

const { values } = parseArgs({
  options: {
    version: { type: 'string' },
    node: { type: 'string' },
    module: { type: 'string' },
    'check-node': { type: 'string' },
    'check-module': { type: 'string' },
    'convert-node': { type: 'string' },
    'convert-module': { type: 'string' },
    out: { type: 'string' },
    pack: { type: 'string' },
  },
});
const here = dirname(fileURLToPath(import.meta.url));
const withWasm = (js) => js.replace(/\.[cm]?js$/, '.wasm');
const source = join(here, 'package');
const out = values.out;

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'bin'), { recursive: true });
mkdirSync(join(out, 'dist'), { recursive: true });

const manifest = JSON.parse(readFileSync(join(source, 'package.json'), 'utf8'));
manifest.version = values.version;
writeFileSync(join(out, 'package.json'), `${JSON.stringify(manifest, null, 2)}\n`);

// index.js is told the package's version and the SHA-256 of the modules it
// runs, so that it can refuse any other module's bytes.
const api = readFileSync(join(source, 'index.js'), 'utf8');
const digestOf = (js) => createHash('sha256').update(readFileSync(withWasm(js))).digest('hex');
const settings = [
  ["export const version = '0.0.0';", `export const version = '${values.version}';`],
  ["const moduleDigest = '@MODULE_SHA256@';", `const moduleDigest = '${digestOf(values.module)}';`],
  ["const checkerDigest = '@CHECKER_SHA256@';", `const checkerDigest = '${digestOf(values['check-module'])}';`],
  ["const converterDigest = '@CONVERTER_SHA256@';", `const converterDigest = '${digestOf(values['convert-module'])}';`],
];
let settled = api;
for (const [line, value] of settings) {
  if (!settled.includes(line)) {
    throw new Error(`index.js has no line ${line} to set`);
  }
  settled = settled.replace(line, value);
}
writeFileSync(join(out, 'index.js'), settled);

for (const name of ['arguments.js', 'check-options.js', 'convert-options.js', 'geometry.js', 'interface.js', 'index.d.ts', 'README.md']) {
  copyFileSync(join(source, name), join(out, name));
}
copyFileSync(join(here, '..', 'LICENSE'), join(out, 'LICENSE'));
// Each command and the placeholder of its module's digest.
const commands = {
  tolvaran: ['@NODE_SHA256@', values.node],
  'tolvaran-check': ['@CHECK_NODE_SHA256@', values['check-node']],
  'tolvaran-convert': ['@CONVERT_NODE_SHA256@', values['convert-node']],
};
for (const [command, [placeholder, glue]] of Object.entries(commands)) {
  await build({
    entryPoints: [join(source, 'bin', `${command}.js`)],
    outfile: join(out, 'bin', `${command}.cjs`),
    bundle: true,
    platform: 'node',
    format: 'cjs',
    target: 'node18',
    absWorkingDir: source, // its comments name the sources from web/package
    logLevel: 'warning',
    // The module's glue stays a file of its own, found beside the command.
    external: [`../dist/${command}-node.cjs`],
    define: { 'import.meta.url': 'commandUrl' },
    banner: { js: "const commandUrl = require('node:url').pathToFileURL(__filename).href;" },
  });
  // The command holds its module's bytes to their SHA-256.
  const bundled = join(out, 'bin', `${command}.cjs`);
  const text = readFileSync(bundled, 'utf8');
  if (text.split(placeholder).length !== 2) {
    throw new Error(`bin/${command}.js has no one ${placeholder} to set`);
  }
  writeFileSync(bundled, text.replace(placeholder, digestOf(glue)));
  chmodSync(bundled, 0o755);
}
const built = [
  [values.node, 'tolvaran-node.cjs'],
  [withWasm(values.node), 'tolvaran-node.wasm'],
  [values.module, 'tolvaran-module.mjs'],
  [withWasm(values.module), 'tolvaran-module.wasm'],
  [values['check-node'], 'tolvaran-check-node.cjs'],
  [withWasm(values['check-node']), 'tolvaran-check-node.wasm'],
  // CommonJS, as its .cjs says: the package is of ES modules.
  [values['check-node'].replace(/\.cjs$/, '.worker.js'), 'tolvaran-check-node.worker.cjs'],
  [values['check-module'], 'tolvaran-check-module.mjs'],
  [withWasm(values['check-module']), 'tolvaran-check-module.wasm'],
  [values['convert-node'], 'tolvaran-convert-node.cjs'],
  [withWasm(values['convert-node']), 'tolvaran-convert-node.wasm'],
  [values['convert-module'], 'tolvaran-convert-module.mjs'],
  [withWasm(values['convert-module']), 'tolvaran-convert-module.wasm'],
];
for (const [from, name] of built) {
  copyFileSync(from, join(out, 'dist', name));
  // The linker marks the .wasm files executable; they are data.
  chmodSync(join(out, 'dist', name), 0o644);
}

// core.js, check-core.js and convert-core.js are told the imports and exports of the module
// each runs, so that they can refuse any other; they are read by the
// package's own interfaceOf, from the staged copy.
const { interfaceOf } = await import(pathToFileURL(join(out, 'interface.js')).href);
for (const [file, name, placeholder, wasm] of [
  ['core.js', 'toolInterface', '@TOOL_INTERFACE@', 'tolvaran-module.wasm'],
  ['check-core.js', 'checkerInterface', '@CHECKER_INTERFACE@', 'tolvaran-check-module.wasm'],
  ['convert-core.js', 'converterInterface', '@CONVERTER_INTERFACE@', 'tolvaran-convert-module.wasm'],
]) {
  const text = readFileSync(join(source, file), 'utf8');
  const line = `const ${name} = '${placeholder}';`;
  if (!text.includes(line)) {
    throw new Error(`${file} has no interface line to set`);
  }
  const shape = interfaceOf(await WebAssembly.compile(readFileSync(join(out, 'dist', wasm))));
  writeFileSync(join(out, file), text.replace(line, `const ${name} = ${JSON.stringify(shape)};`));
}

execFileSync('npm', ['pack', '--silent', '--pack-destination', values.pack], {
  cwd: out,
  stdio: ['ignore', 'ignore', 'inherit'],
});
