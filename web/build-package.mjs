// Stages the npm package and packs it:
//   node build-package.mjs --version V --node tolvaran-node.cjs
//        --module tolvaran-module.mjs --out STAGING --pack FOLDER
// Each module's .wasm lies beside its .js. The package's files come from
// web/package, with the version written into package.json and index.js.
import { chmodSync, copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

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
const source = join(here, 'package');
const out = values.out;

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'bin'), { recursive: true });
mkdirSync(join(out, 'dist'), { recursive: true });

const manifest = JSON.parse(readFileSync(join(source, 'package.json'), 'utf8'));
manifest.version = values.version;
writeFileSync(join(out, 'package.json'), `${JSON.stringify(manifest, null, 2)}\n`);

const api = readFileSync(join(source, 'index.js'), 'utf8');
const versioned = api.replace("export const version = '0.0.0';", `export const version = '${values.version}';`);
if (versioned === api) {
  throw new Error('index.js has no version line to set');
}
writeFileSync(join(out, 'index.js'), versioned);

for (const name of ['core.js', 'index.d.ts', 'README.md', 'bin/tolvaran.js']) {
  copyFileSync(join(source, name), join(out, name));
}
copyFileSync(join(here, '..', 'LICENSE'), join(out, 'LICENSE'));
const withWasm = (js) => js.replace(/\.[cm]?js$/, '.wasm');
copyFileSync(values.node, join(out, 'dist', 'tolvaran-node.cjs'));
copyFileSync(withWasm(values.node), join(out, 'dist', 'tolvaran-node.wasm'));
copyFileSync(values.module, join(out, 'dist', 'tolvaran-module.mjs'));
copyFileSync(withWasm(values.module), join(out, 'dist', 'tolvaran-module.wasm'));
// The linker marks the .wasm files executable; they are data.
for (const name of ['tolvaran-node.wasm', 'tolvaran-module.wasm']) {
  chmodSync(join(out, 'dist', name), 0o644);
}

execFileSync('npm', ['pack', '--silent', '--pack-destination', values.pack], {
  cwd: out,
  stdio: ['ignore', 'ignore', 'inherit'],
});
