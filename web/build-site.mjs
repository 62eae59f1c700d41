// Builds the static site: index.html and style.css as they are, and the
// page's two scripts bundled by esbuild as plain (not module) scripts, so
// that the site also works opened from a file: app.js with three.js, and
// worker.js with the tool's module and its WebAssembly bytes inside it.
//   node build-site.mjs --package STAGED_PACKAGE --out SITE
import { copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { build } from 'esbuild';

const { values } = parseArgs({ options: { package: { type: 'string' }, out: { type: 'string' } } });
const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, 'site');
const out = values.out;

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
for (const name of ['index.html', 'style.css']) {
  copyFileSync(join(source, name), join(out, name));
}

const common = {
  bundle: true,
  format: 'iife',
  target: ['chrome100', 'firefox100', 'safari15'],
  minify: true,
  legalComments: 'eof',
  logLevel: 'warning',
  // The module's loader asks where it was loaded from only to find its
  // WebAssembly, which it is given instead: the script's own address will do.
  define: { 'import.meta.url': 'self.location.href' },
};
await build({
  ...common,
  entryPoints: [join(source, 'app.js')],
  outfile: join(out, 'app.js'),
});
await build({
  ...common,
  entryPoints: [join(source, 'worker.js')],
  outfile: join(out, 'worker.js'),
  alias: { 'tolvaran-package': values.package },
  loader: { '.wasm': 'binary' },
});
