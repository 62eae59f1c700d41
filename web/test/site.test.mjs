// The built site against its rooms in web/site (static/ copied as it is,
// entries/ one built script each, lib/ their modules) and its list,
// files.json; its size: every file of it, gzipped, at most 600 KB in all;
// one copy of three.js; and a writer for each export format, named in README.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { build } from 'esbuild';
import { required } from './common.mjs';
import { siteBundleOptions } from '../site-bundle.mjs';

const rooms = join(dirname(fileURLToPath(import.meta.url)), '..', 'site');
const roomOf = (room) => readdirSync(join(rooms, room)).sort();
const madeByTheBuild = ['files.json', 'sw.js'];

// The names in `have` that `want` lacks, for a message.
const beyond = (have, want) => have.filter((name) => !want.includes(name));

test('the built site holds exactly the files listed in files.json, one for each of static/ and entries/ and the build\'s own', () => {
  const site = required('TOLVARAN_SITE');
  const listed = JSON.parse(readFileSync(join(site, 'files.json'), 'utf8'));
  const built = readdirSync(site).sort();
  assert.deepEqual(beyond(built, listed), [], 'in the built site but not in files.json');
  assert.deepEqual(beyond(listed, built), [], 'in files.json but not in the built site');
  const made = [...roomOf('static'), ...roomOf('entries'), ...madeByTheBuild];
  assert.deepEqual(beyond(listed, made), [], 'in files.json but made by no room');
  assert.deepEqual(beyond(made, listed), [], 'made by a room but not in files.json');
});

test('every file of static/ is in the built site byte for byte', () => {
  const site = required('TOLVARAN_SITE');
  for (const name of roomOf('static')) {
    assert.ok(readFileSync(join(site, name)).equals(readFileSync(join(rooms, 'static', name))), `site/static/${name} differs in the built site`);
  }
});

test('no two rooms make a file of the same name', () => {
  const makers = new Map(madeByTheBuild.map((name) => [name, 'the build']));
  for (const room of ['static', 'entries']) {
    for (const name of roomOf(room)) {
      assert.ok(!makers.has(name), `site/${room}/${name}: ${name} is made by ${makers.get(name)} already`);
      makers.set(name, `site/${room}/${name}`);
    }
  }
});

test('every module of lib/ is built into some entry: nothing in the site only for the tests', async () => {
  const packageFolder = join(dirname(required('TOLVARAN_SITE')), 'package');
  const used = new Set();
  for (const name of roomOf('entries')) {
    const { metafile } = await build({
      ...siteBundleOptions(packageFolder),
      absWorkingDir: rooms,
      entryPoints: [join(rooms, 'entries', name)],
      outfile: join(rooms, 'unwritten', name),
      loader: { '.wasm': 'binary' },
      metafile: true,
      write: false,
    });
    for (const input of Object.keys(metafile.inputs)) {
      used.add(input);
    }
  }
  const unused = roomOf('lib').filter((name) => !used.has(`lib/${name}`));
  assert.deepEqual(unused, [], 'modules of site/lib/ that no entry imports');
});

test('the whole site is at most 600 KB gzipped', () => {
  const site = required('TOLVARAN_SITE');
  let total = 0;
  const sizes = [];
  for (const name of readdirSync(site)) {
    const size = gzipSync(readFileSync(join(site, name)), { level: 9 }).length;
    sizes.push(`${name} ${size}`);
    total += size;
  }
  console.log(`site, gzipped: ${total} bytes (${sizes.join(', ')})`);
  assert.ok(total <= 600 * 1024, `the site is ${total} bytes gzipped`);
});

// three.js in two scripts is twice its bytes, and it warns of the second
// copy on the console: each copy carries that warning's words.
test('the built site holds one copy of three.js', () => {
  const site = required('TOLVARAN_SITE');
  const holding = readdirSync(site).filter((name) => readFileSync(join(site, name), 'latin1').includes('Multiple instances of Three.js'));
  assert.deepEqual(holding, ['view.js'], 'the files that hold three.js');
});

// The export formats' list is the one place a format is named: each must
// have its writer, and no writer is left without its format.
test("every export format of formats.js has its writer in exports.js, and every writer a format", async () => {
  const { exportFormats } = await import('../site/lib/formats.js');
  const { writers } = await import('../site/lib/exports.js');
  const listed = exportFormats.map(({ format }) => format);
  assert.deepEqual(beyond(listed, Object.keys(writers)), [], 'formats of formats.js without a writer in exports.js');
  assert.deepEqual(beyond(Object.keys(writers), listed), [], 'writers of exports.js for no format of formats.js');
});

// The tests read each export back by its format's loader (exports.mjs):
// a format without one would be read by another's and fail far from here.
test('every export format of formats.js has its loader in web/test/exports.mjs, and every loader a format', async () => {
  const { exportFormats } = await import('../site/lib/formats.js');
  const { loaders } = await import('./exports.mjs');
  const listed = exportFormats.map(({ format }) => format);
  assert.deepEqual(beyond(listed, Object.keys(loaders)), [], 'formats of formats.js without a loader in web/test/exports.mjs');
  assert.deepEqual(beyond(Object.keys(loaders), listed), [], 'loaders of web/test/exports.mjs for no format of formats.js');
});

// README's page section names the formats the buttons export to, by their
// buttons' words (without the extension).
test("README's page section names every export format", async () => {
  const { exportFormats } = await import('../site/lib/formats.js');
  const readme = readFileSync(join(rooms, '..', '..', 'README.md'), 'utf8');
  const section = readme.slice(readme.indexOf('## In the browser'), readme.indexOf('## With Node')).replace(/\s+/g, ' ');
  const missing = exportFormats.map(({ label }) => label.replace(/ \(\.\w+\)$/, '')).filter((name) => !section.includes(name));
  assert.deepEqual(missing, [], "export formats README's page section does not name");
});
