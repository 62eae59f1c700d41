// Builds the static site from the rooms of site/:
//   static/   copied byte for byte (the page, its style, boot.js, the icon,
//             the manifest)
//   entries/  one script each, bundled by esbuild as a plain (not module)
//             script of the same name, so that the site also works opened
//             from a file: app.js, view.js with three.js (its one
//             copy, which draw-worker.js reads itself), and worker.js
//             with the tool's and the converter's modules and their
//             WebAssembly bytes inside it (the checker's module, check-core.js with
//             dist/tolvaran-check-module.wasm, bundles the same way:
//             site-bundle.mjs)
//   lib/      the modules the entries import, built into them
//   sw.template.js  the service worker, given a version made from the
//             bytes of every other file
// and files.json, the list of every file of the built site: the service
// worker keeps what it lists, and the checks of the site and of its zip
// hold the site to it.
//   node build-site.mjs --package STAGED_PACKAGE --out SITE
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { build } from 'esbuild';
import { siteBundleOptions } from './site-bundle.mjs';

const { values } = parseArgs({ options: { package: { type: 'string' }, out: { type: 'string' } } });
const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, 'site');
const out = values.out;

// What the build writes itself; neither room may make a file of these names.
const listName = 'files.json';
const workerName = 'sw.js';

const copied = readdirSync(join(source, 'static')).sort();
const entries = readdirSync(join(source, 'entries')).sort();
const made = new Map([
  [listName, 'the build'],
  [workerName, 'the build'],
]);
for (const [room, names] of [
  ['static', copied],
  ['entries', entries],
]) {
  for (const name of names) {
    if (made.has(name)) {
      throw new Error(`build-site.mjs: site/${room}/${name}: ${name} is made by ${made.get(name)} already`);
    }
    made.set(name, `site/${room}/${name}`);
  }
}

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
for (const name of copied) {
  copyFileSync(join(source, 'static', name), join(out, name));
}
const common = siteBundleOptions(values.package);
for (const name of entries) {
  await build({
    ...common,
    entryPoints: [join(source, 'entries', name)],
    outfile: join(out, name),
    loader: { '.wasm': 'binary' },
  });
}

const files = [...made.keys()].sort();
writeFileSync(join(out, listName), `${JSON.stringify(files, null, 1)}\n`);

// The service worker's version changes with any byte of the site, so a
// changed site replaces the kept one.
const hash = createHash('sha256');
for (const name of files.filter((file) => file !== workerName)) {
  hash.update(name).update('\0').update(readFileSync(join(out, name)));
}
const worker = readFileSync(join(source, 'sw.template.js'), 'utf8');
if (!worker.includes("'@VERSION@'")) {
  throw new Error('build-site.mjs: site/sw.template.js lacks its @VERSION@ place');
}
writeFileSync(join(out, workerName), worker.replace("'@VERSION@'", JSON.stringify(hash.digest('hex').slice(0, 16))));
