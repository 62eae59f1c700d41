// Builds the static site: index.html, style.css and boot.js as they are, and the
// page's four scripts bundled by esbuild as plain (not module) scripts, so
// that the site also works opened from a file: app.js, view.js with three.js,
// export.js with three.js's exporters (loaded when an export is asked for), and
// worker.js with the tool's module and its WebAssembly bytes inside it (the
// checker's module, check-core.js with dist/tolvaran-check-module.wasm,
// bundles the same way: site-bundle.mjs);
// then sw.js, the service worker, with the list of those files and a
// version made from their bytes.
//   node build-site.mjs --package STAGED_PACKAGE --out SITE
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { build } from 'esbuild';
import { siteBundleOptions } from './site-bundle.mjs';

const { values } = parseArgs({ options: { package: { type: 'string' }, out: { type: 'string' } } });
const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, 'site');
const out = values.out;

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const copied = ['index.html', 'style.css', 'boot.js', 'icon.svg', 'manifest.webmanifest'];
for (const name of copied) {
  copyFileSync(join(source, name), join(out, name));
}

const common = siteBundleOptions(values.package);
await build({
  ...common,
  entryPoints: [join(source, 'app.js')],
  outfile: join(out, 'app.js'),
});
await build({
  ...common,
  entryPoints: [join(source, 'view-entry.js')],
  outfile: join(out, 'view.js'),
});
await build({
  ...common,
  entryPoints: [join(source, 'export-entry.js')],
  outfile: join(out, 'export.js'),
});
await build({
  ...common,
  entryPoints: [join(source, 'worker.js')],
  outfile: join(out, 'worker.js'),
  loader: { '.wasm': 'binary' },
});

// The service worker keeps every file above; its version changes with any
// byte of them, so a changed site replaces the kept one.
const kept = [...copied, 'app.js', 'view.js', 'export.js', 'worker.js'].sort();
const hash = createHash('sha256');
for (const name of kept) {
  hash.update(name).update('\0').update(readFileSync(join(out, name)));
}
const worker = readFileSync(join(source, 'sw.js'), 'utf8');
if (!worker.includes("'@VERSION@'") || !worker.includes("'@FILES@'")) {
  throw new Error('sw.js lacks its @VERSION@ or @FILES@ place');
}
writeFileSync(
  join(out, 'sw.js'),
  worker.replace("'@VERSION@'", JSON.stringify(hash.digest('hex').slice(0, 16))).replace("'@FILES@'", JSON.stringify(kept)),
);
