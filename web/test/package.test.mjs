// The npm package, installed from its tarball into a scratch folder as a
// user would install it, against the native release build: `npx tolvaran`
// and the JavaScript API must give the same file bytes, standard output,
// standard error and exit status for every argument set, and the command
// must keep the native tool's promises on the real file system.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'esbuild';
import { argumentSets, describeSet, eachLimited, freshFolder, installPackage, required, runIn, sameFile } from './common.mjs';

const native = [required('TOLVARAN_NATIVE')];

const project = installPackage('package');
const bin = join(project, 'node_modules', '.bin', 'tolvaran');

const sets = argumentSets(300);
const here = dirname(fileURLToPath(import.meta.url));

function expectSame(got, want, what) {
  assert.equal(got.status, want.status, `${what}: status`);
  assert.equal(got.stdout, want.stdout, `${what}: standard output`);
  assert.equal(got.stderr, want.stderr, `${what}: standard error`);
  assert.ok(sameFile(got.file, want.file), `${what}: the file differs (${got.file?.length} and ${want.file?.length} bytes)`);
}

test(`the installed command writes what the native tool writes, on ${sets.length} argument sets`, async () => {
  await eachLimited(sets, 4, async ({ name, status, args }, i) => {
    const wantFolder = freshFolder('package', 'native', String(i));
    const gotFolder = freshFolder('package', 'command', String(i));
    const want = await runIn(wantFolder, native, args);
    assert.equal(want.status, status, `row '${name}': status ${want.status}, the table says ${status}`);
    const got = await runIn(gotFolder, [bin], args);
    expectSame(got, want, describeSet(args));
  });
});

test('npx tolvaran is the installed command', async () => {
  // npx finds the command from the working directory up, so it runs in the
  // project, on files in a folder there; the native tool runs on the same
  // relative names.
  for (const args of [
    [],
    ['ball.plg', 'ball', '300', '30', '15', '10'],
    ['refused.plg', 'ball', '300', '4', '1', '7'],
    ['stop.plg', 'stop', '300', '30', '0', '10'],
    ['no/such/ball.plg', 'ball', '300', '30', '15', '10'],
  ]) {
    const named = args.length > 0 ? [`run/${args[0]}`, ...args.slice(1)] : [];
    const nativeFolder = freshFolder('package', 'native-npx');
    freshFolder('package', 'native-npx', 'run');
    freshFolder('package', 'project', 'run');
    const want = await runIn(nativeFolder, native, named);
    const got = await runIn(project, ['npx', '--no-install', 'tolvaran'], named);
    expectSame(got, want, describeSet(named));
  }
});

test('the command keeps the promises on the real file system', async () => {
  const cases = [
    ['/dev/full', 'ball', '300', '30', '15', '10'],
    ['.', 'ball', '300', '30', '15', '10'],
    ['/dev/stdout', 'cap', '100', '4', '3', '7'],
  ];
  for (const args of cases) {
    const want = await runIn(freshFolder('package', 'native-fs'), native, args);
    const got = await runIn(freshFolder('package', 'command-fs'), [bin], args);
    assert.equal(got.status, want.status, describeSet(args));
    assert.equal(got.stdout, want.stdout, describeSet(args));
    assert.equal(got.stderr, want.stderr, describeSet(args));
  }
  // Standard output a real pipe, as a shell gives it (not the socket Node
  // gives a child): the banner, then the object, through to the reader;
  // the largest object, too, to a reader slower than the command, in a
  // process of its own, which finds the pipe full whenever it writes.
  for (const [shape, reader] of [['cap 100 4 3 7', 'cat'], ['big 16000 181 181 5', '{ sleep 1; cat; }']]) {
    const pipeline = (command) => `${command} /dev/stdout ${shape} | ${reader}`;
    const want = await runIn(freshFolder('package', 'native-fs'), ['sh', '-c', pipeline('"$0"'), native[0]], []);
    const got = await runIn(freshFolder('package', 'command-fs'), ['sh', '-c', pipeline('node "$0"'), bin], []);
    const what = pipeline('tolvaran');
    assert.equal(want.status, 0, what);
    assert.ok(want.stdout.length > 300, what);
    assert.equal(got.status, want.status, what);
    assert.ok(got.stdout === want.stdout, `${what}: ${got.stdout.length} characters, natively ${want.stdout.length}`);
    assert.equal(got.stderr, '', what);
  }
});

test('the command writes through the descriptor it opened while its name is swapped with a folder', async () => {
  // Another process exchanges the output name with a folder over and over
  // (exchange-race.c). A run that opened the file must size, empty and write
  // that file, whatever the name points at by then: status 0 with exactly
  // the object, never the object over an old tail. A run that opened the
  // folder fails as the native tool does.
  const helper = join(freshFolder('package', 'race-helper'), 'exchange-race');
  execFileSync('cc', ['-O2', '-o', helper, join(here, 'exchange-race.c')]);
  const args = ['out.plg', 'cap', '100', '4', '3', '7'];
  const object = (await runIn(freshFolder('package', 'race-object'), native, args)).file;
  const old = Buffer.from('an old file, longer than the object\n'.repeat(200));
  const race = (command) => {
    const folder = freshFolder('package', 'race');
    writeFileSync(join(folder, 'out.plg'), old);
    mkdirSync(join(folder, 'swap'));
    const result = spawnSync(helper, ['out.plg', 'swap', ...command, ...args], { cwd: folder, encoding: 'utf8' });
    assert.notEqual(result.status, 125, result.stderr);
    // The file lies under one of the two names when the swapping stops.
    const name = ['out.plg', 'swap'].find((n) => lstatSync(join(folder, n)).isFile());
    const file = readFileSync(join(folder, name));
    if (result.status === 0 && result.stderr === '' && file.equals(object)) {
      return 'written';
    }
    if (result.status === 1 && result.stderr === "tolvaran: cannot create 'out.plg': Is a directory\n" && file.equals(old)) {
      return 'refused';
    }
    return `status ${result.status}, ${JSON.stringify(result.stderr)}, a file of ${file.length} bytes ` +
      `(${file.subarray(0, object.length).equals(object) ? 'the object and an old tail' : 'not the object'})`;
  };
  for (const [who, command] of [['native', native], ['command', [bin]]]) {
    const outcomes = Array.from({ length: 40 }, () => race(command));
    const counts = {};
    for (const outcome of outcomes) {
      counts[outcome] = (counts[outcome] ?? 0) + 1;
    }
    console.log(`${who} under the race: ${JSON.stringify(counts)}`);
    assert.deepEqual(Object.keys(counts).filter((o) => o !== 'written' && o !== 'refused'), [], who);
    if (who === 'command') {
      // Both names were met: the swapping ran through the runs.
      assert.ok(counts.written > 0 && counts.refused > 0, `${who}: ${JSON.stringify(counts)}`);
    }
  }
});

test('the command writes the file it opened when its name is moved away right after the open', async () => {
  // vanish-after-open.c moves the file the moment the command has opened
  // it, as another process could: the object goes into the file that was
  // opened, wherever it now lies, with the native tool's output and status.
  const folder = freshFolder('package', 'vanish');
  const shim = join(folder, 'vanish-after-open.so');
  execFileSync('cc', ['-shared', '-fPIC', '-O2', '-o', shim, join(here, 'vanish-after-open.c'), '-ldl']);
  const args = ['out.plg', 'cap', '100', '4', '3', '7'];
  const want = await runIn(freshFolder('package', 'vanish-native'), native, args);
  for (const old of [null, 'an old file, longer than the object\n'.repeat(200)]) {
    rmSync(join(folder, 'moved.plg'), { force: true });
    if (old !== null) {
      writeFileSync(join(folder, 'out.plg'), old);
    }
    const got = spawnSync(bin, args, {
      cwd: folder,
      encoding: 'utf8',
      env: { ...process.env, LD_PRELOAD: shim, VANISH_NAME: 'out.plg', VANISH_TO: 'moved.plg' },
    });
    const what = old === null ? 'a new file' : 'over an old file';
    assert.ok(!existsSync(join(folder, 'out.plg')), `${what}: the file was not moved`);
    assert.equal(got.status, want.status, `${what}: status (${got.stderr})`);
    assert.equal(got.stdout, want.stdout, what);
    assert.equal(got.stderr, want.stderr, what);
    assert.ok(sameFile(readFileSync(join(folder, 'moved.plg')), want.file), `${what}: the file`);
  }
});

test('a bundler or Node reaches every module of the package through its exports', async () => {
  // For a bundler that does not copy the .wasm files that index.js names:
  // the caller imports the bytes and passes them as wasmBinary.
  const resolve = createRequire(join(project, 'package.json')).resolve;
  for (const name of ['tolvaran-module', 'tolvaran-check-module', 'tolvaran-node', 'tolvaran-check-node']) {
    const file = resolve(`tolvaran/dist/${name}.wasm`);
    assert.equal(file, join(project, 'node_modules', 'tolvaran', 'dist', `${name}.wasm`), name);
  }
  const folder = freshFolder('package', 'bundle');
  writeFileSync(join(folder, 'entry.mjs'), `import { run } from 'tolvaran';
import wasmBinary from 'tolvaran/dist/tolvaran-module.wasm';
export const ball = () => run(['ball.plg', 'ball', '300', '30', '15', '10'], { wasmBinary });
`);
  await build({
    entryPoints: [join(folder, 'entry.mjs')],
    outfile: join(folder, 'bundle.mjs'),
    bundle: true,
    format: 'esm',
    platform: 'node',
    target: 'node18',
    nodePaths: [join(project, 'node_modules')],
    loader: { '.wasm': 'binary' },
    logLevel: 'error',
  });
  const { ball } = await import(pathToFileURL(join(folder, 'bundle.mjs')).href);
  const got = await ball();
  const want = await runIn(freshFolder('package', 'bundle-native'), native, ['ball.plg', 'ball', '300', '30', '15', '10']);
  expectSame({ ...got, file: got.file && Buffer.from(got.file) }, want, 'the bundle');
});

test(`the API gives what the native tool gives, on ${sets.length} argument sets`, async () => {
  const api = await import(pathToFileURL(join(project, 'node_modules', 'tolvaran', 'index.js')).href);
  // The package's version is the project's, filled in by the build in
  // place of web/package's 0.0.0.
  const version = required('TOLVARAN_NPM_VERSION');
  assert.equal(api.version, version, 'index.js');
  const manifest = JSON.parse(readFileSync(join(project, 'node_modules', 'tolvaran', 'package.json'), 'utf8'));
  assert.equal(manifest.version, version, 'package.json');
  for (const [i, { args }] of sets.entries()) {
    const want = await runIn(freshFolder('package', 'native-api', String(i % 8)), native, args);
    const got = await api.run(args);
    expectSame({ ...got, file: got.file && Buffer.from(got.file) }, want, describeSet(args));
    if (got.status === 0 && args.length >= 6) {
      assert.notEqual(got.file, null, `${describeSet(args)}: status 0 without the object`);
    }
  }
  await assert.rejects(api.run('ball.plg'), TypeError);
});
