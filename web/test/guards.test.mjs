// The package's promises beyond the argument sets, installed from its
// tarball as a user would: arguments no command line could carry are
// refused before a run and any number inside the limits runs, the caller's
// array is read once, file names behave as in an empty folder of an empty
// root (the static native tool in a chroot is the reference), options and
// modules are checked, many runs, in turn or together, each give their own
// result with memory kept flat, and the README's lines work as written.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, cpSync, existsSync, lstatSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, dirname, join, posix } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { describeSet, freshFolder, installPackage, randomShapes, required, runIn, sameFile } from './common.mjs';

const native = required('TOLVARAN_NATIVE');
const project = installPackage('guards');
const packageFolder = join(project, 'node_modules', 'tolvaran');
const api = await import(pathToFileURL(join(packageFolder, 'index.js')).href);
const bin = join(packageFolder, 'bin', 'tolvaran.cjs');
const here = dirname(fileURLToPath(import.meta.url));

const capArgs = ['cap', '100', '4', '3', '7'];
const cap = await runIn(freshFolder('guards', 'cap'), [native], ['cap.plg', ...capArgs]);
assert.equal(cap.status, 0);

// `count` arguments of `bytes` bytes each, for the limits.
const filler = (count, bytes) => Array.from({ length: count }, () => 'x'.repeat(bytes));
const oneLimit = api.argumentLimits.one;
const allLimit = api.argumentLimits.all;

// Arrays that are not what they seem: a hole, a fresh `new Array(6)`, and a
// subclass whose own map and iterator give short, harmless words while its
// entries hold a 3 MB name.
const holey = ['cap.plg', ...capArgs];
delete holey[1];
class Disguised extends Array {
  map() {
    return ['cap.plg', ...capArgs];
  }
  *[Symbol.iterator]() {
    yield* ['cap.plg', ...capArgs];
  }
}
const disguised = Disguised.from(['cap.plg', 'a'.repeat(3000000), ...capArgs.slice(1)]);

test('arguments no command line can carry are refused before any run', async () => {
  const rows = [
    ['not an array', 'ball.plg', TypeError, /args must be an array of strings, not a string/],
    ['undefined', undefined, TypeError, /not undefined/],
    ['an object in place of the array', {}, TypeError, /^args must be an array of strings, not an object$/],
    ['an array-like object', { length: 6, ...['cap.plg', ...capArgs] }, TypeError, /not an object$/],
    ['a proxy of an object', new Proxy({}, {}), TypeError, /not an object$/],
    ['a bad entry past index 9', ['cap.plg', ...capArgs, ...filler(6, 1), 12, 'x'], TypeError, /^args\[12\] must be a string, not a number$/],
    ['a hole', holey, TypeError, /^args\[1\] must be a string, not a hole$/],
    ['new Array(6)', new Array(6), TypeError, /^args\[0\] must be a string, not a hole$/],
    ['a subclass whose map and iterator hide a 3 MB name', disguised, RangeError, /^args\[1\] is 3000000 bytes/],
    ['a number in the list', ['cap.plg', 'cap', 100, '4', '3', '7'], TypeError, /args\[2\] must be a string, not a number/],
    ['undefined in the list', ['cap.plg', undefined], TypeError, /args\[1\] must be a string, not undefined/],
    ['U+0000 in the name', ['cap.plg', 'ok\0 bad', ...capArgs.slice(1)], TypeError, /args\[1\] holds U\+0000/],
    ['U+0000 in the file name', ['cap\0.plg', ...capArgs], TypeError, /args\[0\] holds U\+0000/],
    ['one argument over 131,071 bytes', ['cap.plg', 'a'.repeat(oneLimit), ...capArgs.slice(1)], RangeError, /args\[1\] is 131072 bytes/],
    ['a name of 5,242,304 bytes', ['cap.plg', 'a'.repeat(5242304), '100', '4', '3', '7'], RangeError, /at most 131071 bytes/],
    ['over 2 MiB in all', ['cap.plg', ...capArgs, ...filler(40, 131000)], RangeError, /at most 2097152 bytes in all/],
    ['300,000 extra arguments', ['cap.plg', ...capArgs, ...filler(300000, 6)], RangeError, /in all/],
  ];
  for (const [what, args, type, message] of rows) {
    await assert.rejects(api.run(args), (error) => error instanceof type && message.test(error.message), what);
  }
  // Right up to the limits, the run is the tool's own.
  const most = ['cap.plg', ...capArgs, ...filler(15, oneLimit - 1)];
  const total = most.reduce((sum, arg) => sum + arg.length + 1, 0);
  assert.ok(total <= allLimit && total > allLimit - oneLimit);
  const got = await api.run(most);
  assert.equal(got.status, 0);
  assert.ok(sameFile(got.file, cap.file));
  // Hundreds of thousands of short arguments are inside the limits too, and
  // run as they do natively (extra arguments are ignored).
  const many = await api.run(['cap.plg', ...capArgs, ...filler(300000, 1)]);
  assert.equal(many.status, 0);
  assert.ok(sameFile(many.file, cap.file), '300,000 one-byte arguments');
  // A lone surrogate is U+FFFD, as TextEncoder writes it.
  const named = await api.run(['s.plg', '\uD800abc', '100', '4', '3', '7']);
  assert.equal(named.status, 0);
  const objectLine = Buffer.from(named.file).toString('latin1').split('\r\n')[3];
  assert.equal(Buffer.from(objectLine, 'latin1').toString('hex'), Buffer.from('\uFFFDabc 10 12').toString('hex'));
});

test('the array is read once, index by index, and the run gets what was read', async () => {
  // Each read of an entry after its first gives a 3 MB name: a second read
  // would run what was never checked. A proxy counts every look at each
  // index, whatever the trap; a getter counts its calls.
  const looks = new Map();
  const look = (key) => {
    looks.set(key, (looks.get(key) ?? 0) + 1);
    return looks.get(key) === 1 ? undefined : 'a'.repeat(3000000);
  };
  const proxy = new Proxy(['cap.plg', ...capArgs], {
    get: (target, key, receiver) => look(key) ?? Reflect.get(target, key, receiver),
    has(target, key) {
      look(key);
      return Reflect.has(target, key);
    },
    getOwnPropertyDescriptor(target, key) {
      const later = look(key);
      const descriptor = Reflect.getOwnPropertyDescriptor(target, key);
      return later === undefined || descriptor === undefined ? descriptor : { ...descriptor, value: later };
    },
  });
  let getterCalls = 0;
  const withGetter = ['cap.plg', 'cap', ...capArgs.slice(1)];
  Object.defineProperty(withGetter, 1, {
    get: () => (++getterCalls === 1 ? 'cap' : 'a'.repeat(3000000)),
    enumerable: true,
    configurable: true,
  });
  for (const [what, args] of [['a proxy', proxy], ['a getter', withGetter]]) {
    const got = await api.run(args);
    assert.equal(got.status, 0, what);
    assert.ok(sameFile(got.file, cap.file), `${what}: the file`);
  }
  const indexLooks = [...looks].filter(([key]) => typeof key === 'string' && /^\d+$/.test(key));
  assert.deepEqual(indexLooks, [0, 1, 2, 3, 4, 5].map((i) => [String(i), 1]), 'looks at each index of the proxy');
  assert.equal(getterCalls, 1, 'calls of the getter');
});

// The property `key` of `object` as `descriptor` had it, none when it was
// undefined.
function restore(object, key, descriptor) {
  if (descriptor === undefined) {
    delete object[key];
  } else {
    Object.defineProperty(object, key, descriptor);
  }
}

test('options and modules that are not the tool\'s are rejected with a clear message', async () => {
  const emptyModule = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]);
  const wasmBinary = readFileSync(join(packageFolder, 'dist', 'tolvaran-module.wasm'));
  const digest = createHash('sha256').update(wasmBinary).digest('hex');
  // The package's own module with its banner's bytes changed: a valid
  // module of the same imports and exports that would print another banner.
  const banner = wasmBinary.indexOf('Tolvaran 1.0 by Dremmick');
  assert.ok(banner > 0);
  const edited = Buffer.from(wasmBinary);
  edited.write('Tolvaran 6.6', banner, 'latin1');
  const expected = new RegExp(`not the tolvaran module of this package: its SHA-256 is [0-9a-f]{64}, expected ${digest}$`);
  const compiledElsewhere = await WebAssembly.compile(wasmBinary);
  const compiledHere = await api.compile();
  const rows = [
    ['null options', () => api.run(['cap.plg', ...capArgs], null), /run: options must be an object/],
    ['options as a string', () => api.run(['cap.plg', ...capArgs], 'fast'), /run: options must be an object/],
    ['an empty module', () => api.run(['cap.plg', ...capArgs], { wasmBinary: emptyModule }), /not the tolvaran module/],
    ['bytes that are no module', () => api.run(['cap.plg', ...capArgs], { wasmBinary: new Uint8Array([1, 2, 3]) }), /not a WebAssembly module/],
    ['a module that is not compiled', () => api.run(['cap.plg', ...capArgs], { wasmModule: emptyModule }), /must be a WebAssembly.Module/],
    ['compile with an empty module', () => api.compile({ wasmBinary: emptyModule }), /compile: options.wasmBinary is not the tolvaran module/],
    ['compile with null', () => api.compile(null), /compile: options must be an object/],
    ['the module with its banner edited', () => api.run(['cap.plg', ...capArgs], { wasmBinary: edited }), expected],
    ['compile with the edited module', () => api.compile({ wasmBinary: edited }), expected],
    ['bytes that are no buffer', () => api.run(['cap.plg', ...capArgs], { wasmBinary: [0, 0x61, 0x73, 0x6d] }), /run: options.wasmBinary must be an ArrayBuffer or a view of one, not an array/],
    // A compiled module has no bytes left to check: only compile()'s own are taken.
    ['the tool\'s module compiled elsewhere', () => api.run(['cap.plg', ...capArgs], { wasmModule: compiledElsewhere }), /run: options.wasmModule is not a module this package's compile\(\) made/],
    // Given both, the bytes are held to the digest too, not passed over.
    ['compile()\'s module beside the edited bytes', () => api.run(['cap.plg', ...capArgs], { wasmModule: compiledHere, wasmBinary: edited }), expected],
    ['compile()\'s module beside bytes that are no buffer', () => api.run(['cap.plg', ...capArgs], { wasmModule: compiledHere, wasmBinary: 'x' }), /options.wasmBinary must be an ArrayBuffer/],
  ];
  for (const [what, call, message] of rows) {
    await assert.rejects(call(), (error) => error instanceof TypeError && message.test(error.message), what);
  }
  // Bytes changed back to the tool's once run() has them: what was compiled
  // is what is checked, and refused.
  const changing = Buffer.from(edited);
  const changed = api.run(['cap.plg', ...capArgs], { wasmBinary: changing });
  wasmBinary.copy(changing);
  await assert.rejects(changed, expected, 'bytes changed after the call');
  // Node 18 has no global crypto: the digest comes from node:crypto there.
  // A browser page that is not a secure context has none at all, and given
  // bytes cannot be checked there.
  const globalCrypto = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  const nodeVersion = Object.getOwnPropertyDescriptor(process.versions, 'node');
  delete globalThis.crypto;
  try {
    await assert.rejects(api.run(['cap.plg', ...capArgs], { wasmBinary: edited }), expected, 'without a global crypto');
    assert.equal((await api.run(['cap.plg', ...capArgs], { wasmBinary })).status, 0, 'without a global crypto');
    delete process.versions.node;
    await assert.rejects(api.run(['cap.plg', ...capArgs], { wasmBinary }),
      /^TypeError: run: options.wasmBinary cannot be checked here: there is no crypto.subtle/, 'no crypto at all');
  } finally {
    // Each put back as it was: Node 18 has no global crypto to put back.
    restore(process.versions, 'node', nodeVersion);
    restore(globalThis, 'crypto', globalCrypto);
  }
  // The tool's own bytes, given, are used, and a failed run leaves the next working.
  const wasmModule = await api.compile({ wasmBinary });
  for (const got of [
    await api.run(['cap.plg', ...capArgs], { wasmBinary }),
    await api.run(['cap.plg', ...capArgs], { wasmModule }),
    await api.run(['cap.plg', ...capArgs]),
  ]) {
    assert.equal(got.status, 0);
    assert.ok(sameFile(got.file, cap.file));
  }
});

test('the package\'s own modules, edited after it was installed, are refused by run() and the command', async () => {
  // One byte of the banner changed in each file, in a copy of the
  // installed package: its modules would print 'Tolvaran 1.0 bz Dremmick'
  // with status 0.
  const copy = join(freshFolder('guards', 'edited'), 'tolvaran');
  cpSync(packageFolder, copy, { recursive: true });
  const edit = (name) => {
    const path = join(copy, 'dist', name);
    const bytes = readFileSync(path);
    const digest = createHash('sha256').update(bytes).digest('hex');
    const banner = bytes.indexOf('Tolvaran 1.0 by Dremmick');
    assert.ok(banner > 0, name);
    bytes.write('z', banner + 13, 'latin1');
    writeFileSync(path, bytes);
    return [digest, createHash('sha256').update(bytes).digest('hex')];
  };
  const [moduleDigest, editedModule] = edit('tolvaran-module.wasm');
  const [nodeDigest, editedNode] = edit('tolvaran-node.wasm');
  const edited = await import(pathToFileURL(join(copy, 'index.js')).href);
  const refusal = `the package's dist/tolvaran-module.wasm is not the tolvaran module of this package: its SHA-256 is ${editedModule}, expected ${moduleDigest}`;
  await assert.rejects(edited.run(['cap.plg', ...capArgs]), (error) => error.message === refusal, 'run()');
  await assert.rejects(edited.compile(), (error) => error.message === refusal, 'compile()');
  // The bytes of the real module, given, are still taken.
  const own = readFileSync(join(packageFolder, 'dist', 'tolvaran-module.wasm'));
  assert.equal((await edited.run(['cap.plg', ...capArgs], { wasmBinary: own })).status, 0, 'run() given its own bytes');

  const folder = freshFolder('guards', 'edited-command');
  const got = spawnSync(process.execPath, [join(copy, 'bin', 'tolvaran.cjs'), 'cap.plg', ...capArgs], { cwd: folder, encoding: 'utf8' });
  assert.equal(got.stderr, `tolvaran: the package's dist/tolvaran-node.wasm is not its own module: its SHA-256 is ${editedNode}, expected ${nodeDigest}; reinstall the package\n`);
  assert.equal(got.stdout, '');
  assert.equal(got.status, 1);
  assert.ok(!existsSync(join(folder, 'cap.plg')), 'the command wrote a file');
});

test('the module takes its arguments in its heap, not on its stack', async () => {
  // Past run()'s guard, straight to the module: more than its stack holds,
  // as large arguments and as many short ones.
  const { default: createTolvaran } = await import(pathToFileURL(join(packageFolder, 'dist', 'tolvaran-module.mjs')).href);
  const wasmModule = await WebAssembly.compile(readFileSync(join(packageFolder, 'dist', 'tolvaran-module.wasm')));
  for (const extra of [filler(48, 131000), filler(600000, 1)]) {
    const instance = await createTolvaran({
      noInitialRun: true,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasmModule, imports).then(receive);
        return {};
      },
      print() {},
      printErr() {},
    });
    assert.equal(instance.callMain(['cap.plg', ...capArgs, ...extra]), 0, `${extra.length} extra arguments`);
    assert.ok(sameFile(instance.FS.readFile('cap.plg'), cap.file), `${extra.length} extra arguments`);
  }
});

test('the command holds its arguments to the same limits', async () => {
  // A raised stack limit lets the system pass Node more than 2 MiB.
  const folder = freshFolder('guards', 'command-limits');
  writeFileSync(join(folder, 'cap.plg'), 'old content');
  const script = 'ulimit -s unlimited && big=$(printf "%0131000d" 0) && set -- cap.plg cap 100 4 3 7 && ' +
    'i=0; while [ $i -lt 40 ]; do set -- "$@" "$big"; i=$((i + 1)); done; exec node "$0" "$@"';
  const result = spawnSync('sh', ['-c', script, bin], { cwd: folder, encoding: 'utf8' });
  assert.equal(result.status, 1, result.stderr);
  assert.equal(result.stdout, '');
  assert.match(result.stderr, /^tolvaran: the arguments up to argument \d+ are \d+ bytes in UTF-8 with their ends; a command line carries at most 2097152 bytes in all\n$/);
  assert.equal(readFileSync(join(folder, 'cap.plg'), 'utf8'), 'old content');
  // Inside them, hundreds of thousands of short arguments run as natively
  // (the same raised stack limit lets the system pass them at all).
  const many = 'ulimit -s unlimited && exec "$@" $(yes x | head -n 300000)';
  for (const command of [[native], ['node', bin]]) {
    const where = freshFolder('guards', 'command-many');
    const result = spawnSync('sh', ['-c', many, 'sh', ...command, 'cap.plg', ...capArgs], { cwd: where, encoding: 'utf8' });
    const what = `${command.at(-1)} with 300,000 extra arguments`;
    assert.equal(result.status, 0, `${what}: ${result.stderr}`);
    assert.equal(result.stdout, cap.stdout, what);
    assert.equal(result.stderr, '', what);
    assert.ok(sameFile(fileIn(where, '/', 'cap.plg'), cap.file), `${what}: the file`);
  }
});

// The file a run left at `name`, seen from `folder` inside `root`: its
// bytes, or null when there is no plain file there.
function fileIn(root, folder, name) {
  const path = join(root, posix.resolve(folder, name));
  try {
    return lstatSync(path).isFile() ? readFileSync(path) : null;
  } catch {
    return null;
  }
}

test('every file name behaves as in an empty folder of an empty root', async (t) => {
  if (process.getuid?.() !== 0 && !process.env.CI) {
    t.skip('needs root, for chroot');
    return;
  }
  const helper = join(freshFolder('guards', 'helper'), 'chroot-exec');
  execFileSync('cc', ['-O2', '-o', helper, join(here, 'chroot-exec.c')]);
  const names = [
    'x.plg/', '.', '..', '/', '', '../x.plg', '../work/x.plg', '/x.plg', '/work/x.plg',
    '/dev/full', '/dev/stdout', '/dev/tty', '/dev/null', '/tmp/x.plg', '/proc/self/fd/1',
    './x.plg', 'x.plg/.', 'no/x.plg', 'no/', 'a'.repeat(255), 'a'.repeat(256),
    '\u00e4'.repeat(127), '\u00e4'.repeat(128), `no/${'a'.repeat(300)}`, `${'a'.repeat(300)}/x.plg`,
    'x/'.repeat(2047), `${'./'.repeat(2047)}x`, `${'./'.repeat(2046)}x.plg`, `${'./'.repeat(2047)}xy`,
    '/.', '/..',
  ];
  for (const name of names) {
    for (const shape of [capArgs, ['ball', '300', '30', '0', '10']]) {
      const args = [name, ...shape];
      const root = freshFolder('guards', 'root');
      mkdirSync(join(root, 'work'));
      const want = spawnSync(helper, [root, '/work', native, ...args], { encoding: 'buffer' });
      assert.notEqual(want.status, 125, want.stderr.toString());
      const got = await api.run(args);
      const what = describeSet(args.map((arg) => (arg.length > 40 ? `${arg.slice(0, 12)}...(${arg.length})` : arg)));
      assert.equal(got.status, want.status, `${what}: status`);
      assert.equal(got.stdout, want.stdout.toString(), `${what}: standard output`);
      assert.equal(got.stderr, want.stderr.toString(), `${what}: standard error`);
      assert.ok(sameFile(got.file, fileIn(root, '/work', name)), `${what}: the file`);
      if (got.status === 0) {
        assert.notEqual(got.file, null, `${what}: status 0 without the object`);
      }
    }
  }
  assert.ok(!existsSync(join(freshFolder('guards', 'root'), 'x.plg')));
});

// The heap after a full collection.
setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc');
function settledMemory() {
  collect();
  collect();
  return process.memoryUsage().rss;
}

test('many runs in turn keep memory flat, and runs together each get their own result', async () => {
  const runs = Number(process.env.TOLVARAN_RUNS ?? 2000);
  let first = 0;
  for (let i = 0; i < runs; i++) {
    const got = await api.run(['cap.plg', ...capArgs]);
    assert.ok(got.status === 0 && sameFile(got.file, cap.file), `run ${i}`);
    if (i === 99) {
      first = settledMemory();
    }
  }
  const growth = settledMemory() - first;
  console.log(`memory after ${runs} runs: ${(growth / 2 ** 20).toFixed(1)} MiB more than after the first 100`);
  assert.ok(growth < 16 * 2 ** 20, `grew by ${growth} bytes`);

  const shapes = randomShapes(20261224, 200, { maxLat: 60, minLng: 1, maxLng: 60 });
  const wants = [];
  for (const [i, args] of shapes.entries()) {
    wants.push(await runIn(freshFolder('guards', 'together', String(i % 4)), [native], args));
  }
  const gots = await Promise.all(shapes.map((args) => api.run(args)));
  for (const [i, got] of gots.entries()) {
    const what = describeSet(shapes[i]);
    assert.equal(got.status, wants[i].status, what);
    assert.equal(got.stdout, wants[i].stdout, what);
    assert.ok(sameFile(got.file, wants[i].file), `${what}: the file`);
  }
});

test('the README\'s install line and TypeScript example work as written', () => {
  const readme = readFileSync(join(packageFolder, 'README.md'), 'utf8');
  // The first install line is one a user can run today, from the release's
  // tarball: the registry has no such package until one is published.
  const tarball = required('TOLVARAN_TARBALL');
  const install = readme.match(/^ {4}(npm install .*)$/m)?.[1];
  assert.equal(install, `npm install ./${basename(tarball)}`, 'the first install line');
  const user = freshFolder('guards', 'readme-user');
  copyFileSync(tarball, join(user, basename(tarball)));
  execFileSync('npm', ['init', '-y'], { cwd: user, stdio: 'ignore' });
  execFileSync('sh', ['-c', install], {
    cwd: user,
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, npm_config_audit: 'false', npm_config_fund: 'false' },
  });
  const example = readme.match(/```ts\n([\s\S]*?)```/)?.[1];
  const command = readme.match(/`tsc ([^`]*) ball\.mts`/)?.[1];
  assert.ok(example && command, 'the README has a TypeScript example and its tsc command');
  writeFileSync(join(user, 'ball.mts'), example);
  const tsc = join(here, '..', 'node_modules', 'typescript', 'bin', 'tsc');
  execFileSync(process.execPath, [tsc, ...command.split(' '), 'ball.mts'], { cwd: user, stdio: 'inherit' });
  const printed = execFileSync(process.execPath, ['ball.mjs'], { cwd: user, encoding: 'utf8' });
  // It prints the size of the usage example's file, the golden one, and
  // what check() makes of it: its vertices, read back, and its verdict.
  const usageExample = statSync(join(here, '..', '..', 'tests', 'fixtures', 'ball.plg')).size;
  assert.equal(printed, `${usageExample} bytes, 422 vertices: ok\n`);
});
