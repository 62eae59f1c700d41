// Stages the npm package and packs it:
//   node build-package.mjs --version V --node tolvaran-node.cjs
//        --module tolvaran-module.mjs --out STAGING --pack FOLDER
// Each module's .wasm lies beside its .js. The package's files come from
// web/package, with the version written into package.json and index.js,
// the module's SHA-256 into index.js and its interface into core.js. The command, bin/tolvaran.js with
// the arguments.js it imports, is bundled by esbuild into one CommonJS
// file, bin/tolvaran.cjs: Node starts that sooner than an ES module.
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

// index.js is told the package's version and the SHA-256 of the module it
// runs, so that it can refuse any other module's bytes.
const api = readFileSync(join(source, 'index.js'), 'utf8');
const moduleDigest = createHash('sha256').update(readFileSync(withWasm(values.module))).digest('hex');
const settings = [
  ["export const version = '0.0.0';", `export const version = '${values.version}';`],
  ["const moduleDigest = '@MODULE_SHA256@';", `const moduleDigest = '${moduleDigest}';`],
];
let settled = api;
for (const [line, value] of settings) {
  if (!settled.includes(line)) {
    throw new Error(`index.js has no line ${line} to set`);
  }
  settled = settled.replace(line, value);
}
writeFileSync(join(out, 'index.js'), settled);

for (const name of ['arguments.js', 'index.d.ts', 'README.md']) {
  copyFileSync(join(source, name), join(out, name));
}
copyFileSync(join(here, '..', 'LICENSE'), join(out, 'LICENSE'));
await build({
  entryPoints: [join(source, 'bin', 'tolvaran.js')],
  outfile: join(out, 'bin', 'tolvaran.cjs'),
  bundle: true,
  platform: 'node',
  format: 'cjs',
  target: 'node18',
  absWorkingDir: source, // its comments name the sources from web/package
  logLevel: 'warning',
  // The module's glue stays a file of its own, found beside the command.
  external: ['../dist/tolvaran-node.cjs'],
  define: { 'import.meta.url': 'commandUrl' },
  banner: { js: "const commandUrl = require('node:url').pathToFileURL(__filename).href;" },
});
chmodSync(join(out, 'bin', 'tolvaran.cjs'), 0o755);
copyFileSync(values.node, join(out, 'dist', 'tolvaran-node.cjs'));
copyFileSync(withWasm(values.node), join(out, 'dist', 'tolvaran-node.wasm'));
copyFileSync(values.module, join(out, 'dist', 'tolvaran-module.mjs'));
copyFileSync(withWasm(values.module), join(out, 'dist', 'tolvaran-module.wasm'));
// The linker marks the .wasm files executable; they are data.
for (const name of ['tolvaran-node.wasm', 'tolvaran-module.wasm']) {
  chmodSync(join(out, 'dist', name), 0o644);
}

// core.js is told the imports and exports of the module it runs, so that it
// can refuse any other; they are read by its own interfaceOf, from the
// staged copy.
copyFileSync(join(source, 'core.js'), join(out, 'core.js'));
const { interfaceOf } = await import(pathToFileURL(join(out, 'core.js')).href);
const moduleBytes = readFileSync(join(out, 'dist', 'tolvaran-module.wasm'));
const core = readFileSync(join(out, 'core.js'), 'utf8');
const placeholder = "const toolInterface = '@TOOL_INTERFACE@';";
if (!core.includes(placeholder)) {
  throw new Error('core.js has no interface line to set');
}
const shape = interfaceOf(await WebAssembly.compile(moduleBytes));
writeFileSync(join(out, 'core.js'), core.replace(placeholder, `const toolInterface = ${JSON.stringify(shape)};`));

execFileSync('npm', ['pack', '--silent', '--pack-destination', values.pack], {
  cwd: out,
  stdio: ['ignore', 'ignore', 'inherit'],
});
