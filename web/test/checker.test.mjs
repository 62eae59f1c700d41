// The checker in the npm package, installed from its tarball as a user
// would install it, against the native release checker: `tolvaran-check`
// under Node must print the same standard output and standard error, byte
// for byte, and end with the same status on a table of files and command
// lines, standard input from a pipe, a file and a terminal included; and
// check() must give the native --json document and text report for each
// file, the geometry the file holds, and refuse what it cannot take.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'esbuild';
import { describeSet, eachLimited, freshFolder, installPackage, required } from './common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const nativeCheck = required('TOLVARAN_NATIVE_CHECK');
const nativeTool = required('TOLVARAN_NATIVE');
const project = installPackage('checker');
const packageFolder = join(project, 'node_modules', 'tolvaran');
const bin = join(project, 'node_modules', '.bin', 'tolvaran-check');
const api = await import(pathToFileURL(join(packageFolder, 'index.js')).href);

// The table's files, made in one folder where both checkers run: every
// fixture of tests/fixtures/check, the tool's own outputs, and files no
// writer should make.
const files = freshFolder('checker', 'files');
const fixtures = join(here, '..', '..', 'tests', 'fixtures', 'check');
for (const name of readdirSync(fixtures).filter((n) => n.endsWith('.plg'))) {
  copyFileSync(join(fixtures, name), join(files, name));
}
// The usage example, a negative radius (faces inward), lng 1 and 2
// (warnings only) and the largest object.
const toolShapes = [
  ['ball', '300', '30', '15', '10'],
  ['inside', '-300', '30', '15', '10'],
  ['line', '300', '1', '15', '10'],
  ['flat', '300', '2', '15', '10'],
  ['big', '16000', '181', '181', '5'],
];
for (const shape of toolShapes) {
  execFileSync(nativeTool, [`${shape[0]}.plg`, ...shape], { cwd: files, stdio: 'ignore' });
}
const ball = readFileSync(join(files, 'ball.plg'));
const made = {
  'empty.plg': '',
  'utf16.plg': Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('tri 3 1\r\n0 0 0\r\n0 10 0\r\n10 0 0\r\n1 3 0 1 2\r\n', 'utf16le')]),
  'binary.plg': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52]),
  'truncated.plg': ball.subarray(0, ball.indexOf('\r\n#Polys') + 200),
  'huge-count.plg': 'huge 4000000000 1\n0 0 0\n',
  'long-line.plg': `long 3 1\n${'7'.repeat(300000)}\n`,
  'nul.plg': 'tri 3 1\n0 0 0\n0 1\0 0\n1 0 0\n1 3 0 1 2\n',
  'after.plg': Buffer.concat([ball, Buffer.from('this is not an object\r\n')]),
};
for (const [name, bytes] of Object.entries(made)) {
  writeFileSync(join(files, name), bytes);
}
mkdirSync(join(files, 'sub'));
copyFileSync(join(files, 'box.plg'), join(files, 'sub', 'box.plg'));
mkdirSync(join(files, 'folder'));
// 200,000 small objects, whose --json report (40 MB) fills a pipe many
// times over; in a folder of its own, out of the table's files.
mkdirSync(join(files, 'pipe'));
writeFileSync(join(files, 'pipe', 'many.plg'), 'tri 3 1\n0 0 0\n0 1 0\n1 0 0\n1 3 0 1 2\n'.repeat(200000));
const fileNames = readdirSync(files).filter((n) => n.endsWith('.plg')).sort();

// Runs a shell command line in the files' folder, the checker's words as "$@":
// its standard output and standard error as bytes, and its status.
function shell(line, checker, options = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn('sh', ['-c', line, 'sh', ...checker], { cwd: files, stdio: ['ignore', 'pipe', 'pipe'], ...options });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (code, signal) =>
      resolve({ status: signal ? `signal ${signal}` : code, stdout: Buffer.concat(out), stderr: Buffer.concat(err) }),
    );
  });
}
const quoted = (word) => `'${word.replaceAll("'", "'\\''")}'`;
const nativeCommand = [nativeCheck];
const npmCommand = ['node', bin];

function expectSame(got, want, what) {
  assert.equal(got.stderr.toString(), want.stderr.toString(), `${what}: standard error`);
  assert.ok(got.stdout.equals(want.stdout), `${what}: standard output differs:\n${got.stdout}\n--- native:\n${want.stdout}`);
  assert.equal(got.status, want.status, `${what}: status`);
}

// Every case as the words after the command; a case of [line] is a shell
// line in which "$@" is the checker.
const argumentCases = [
  ...fileNames.map((name) => [name]),
  ...fileNames.map((name) => ['--json', name]),
  fileNames,
  ['--json', ...fileNames],
  ['box.plg', 'no-such.plg', 'ball.plg'],
  ['--json', 'no-such.plg'],
  ['no/such/box.plg'],
  ['folder'],
  ['sub/box.plg'],
  ['./box.plg', 'sub/../ball.plg'],
  ['--ignore', 'not-closed', 'line.plg'],
  ['--ignore=reversed-face', '--ignore', 'differs-from-tool', 'box-reversed.plg'],
  ['--error', 'faces-inward', 'inside.plg', 'ball.plg'],
  ['--error=duplicate-vertex', '--json', 'line.plg'],
  ['--max-findings', '2', 'box-extra-vertices.plg', 'line.plg'],
  ['--max-findings=0', '--json', 'line.plg'],
  ['--ignore', 'not-a-number', 'box.plg'],
  ['--ignore', 'no-such-code', 'box.plg'],
  ['--ignore'],
  ['--max-findings', 'many', 'box.plg'],
  ['--threads', '0', 'big.plg', 'two-objects.plg'],
  ['--threads=8', 'big.plg', 'two-objects.plg'],
  ['--threads', '9', 'box.plg'],
  ['--', '--threads', '2'],
  ['--help'],
  ['--version'],
  ['--version', 'no-such.plg'],
  ['-x', 'box.plg'],
  ['--jsn', 'box.plg'],
  [],
  [''],
];
const lineCases = [
  // Standard input: a pipe, a file, /dev/stdin on each, several at once.
  'cat ball.plg | "$@" -',
  'cat two-objects.plg | "$@" --json -',
  'cat big.plg big.plg | "$@" -',
  '"$@" - < box-reversed.plg',
  '"$@" - box.plg - < two-objects.plg',
  'cat box.plg | "$@" /dev/stdin',
  '"$@" /dev/stdin < inside.plg',
  '"$@" - < /dev/null',
  '"$@" - < utf16.plg',
  // Standard output that cannot be written.
  '"$@" box.plg > /dev/full',
  '"$@" --json big.plg box-open.plg > /dev/full',
  '"$@" --max-findings 1000 line.plg flat.plg > /dev/full',
  '"$@" big.plg big.plg big.plg | head -c 10',
  // A reader slower than the checker, in a process of its own: the pipe is
  // full whenever the checker writes, and not a byte may be lost.
  '"$@" --json pipe/many.plg | { sleep 1; cat; }',
  '"$@" pipe/many.plg big.plg | { sleep 1; cat; }',
  '{ sleep 1; cat pipe/many.plg; } | "$@" --json - | { sleep 1; cat; }',
];

test(`the npm command gives the native checker's output and status on ${argumentCases.length + lineCases.length} cases`, async () => {
  const cases = [
    ...argumentCases.map((args) => [describeSet(args), `"$@" ${args.map(quoted).join(' ')}`]),
    ...lineCases.map((line) => [line, line]),
  ];
  await eachLimited(cases, 4, async ([what, line]) => {
    const want = await shell(line, nativeCommand);
    const got = await shell(line, npmCommand);
    expectSame(got, want, what);
  });
});

test('npx tolvaran-check is the installed command, and reads a terminal as standard input', async () => {
  for (const args of [['--version'], ['box.plg'], ['no-such.plg']]) {
    const want = await shell(`"$@" ${args.join(' ')}`, nativeCommand);
    const got = await shell(`"$@" ${args.join(' ')}`, ['npx', '--no-install', '--prefix', project, 'tolvaran-check']);
    expectSame(got, want, `npx ${describeSet(args)}`);
  }
  // The file typed at a terminal, line by line, then Ctrl-D.
  const typed = (command) =>
    spawnSync('python3', [join(here, 'pty-feed.py'), join(files, 'box-open.plg'), ...command, '-'], { cwd: files });
  const want = typed(nativeCommand);
  const got = typed(npmCommand);
  assert.equal(want.status, 0, want.stderr.toString());
  assert.match(want.stdout.toString(), /<stdin>: 1 object, 8 vertices, 5 polygons, not closed/);
  assert.equal(got.stdout.toString(), want.stdout.toString(), 'the terminal');
  assert.equal(got.status, want.status, 'the terminal');
});

test('the command checks the file it opened when its name is moved away right after the open', () => {
  // vanish-after-open.c moves the file the moment the command has opened
  // it, as another process could: what was opened is checked, under the
  // name it was given, as the native checker checks it.
  const folder = freshFolder('checker', 'vanish');
  const shim = join(folder, 'vanish-after-open.so');
  execFileSync('cc', ['-shared', '-fPIC', '-O2', '-o', shim, join(here, 'vanish-after-open.c'), '-ldl']);
  for (const args of [['vanish.plg'], ['--json', 'vanish.plg'], ['--threads', '2', 'vanish.plg', 'box.plg']]) {
    copyFileSync(join(files, 'box-reversed.plg'), join(folder, 'vanish.plg'));
    copyFileSync(join(files, 'box.plg'), join(folder, 'box.plg'));
    const want = spawnSync(nativeCheck, args, { cwd: folder });
    const got = spawnSync('node', [bin, ...args], {
      cwd: folder,
      env: { ...process.env, LD_PRELOAD: shim, VANISH_NAME: 'vanish.plg', VANISH_TO: 'moved.plg' },
    });
    const what = describeSet(args);
    assert.ok(existsSync(join(folder, 'moved.plg')) && !existsSync(join(folder, 'vanish.plg')), `${what}: the file was not moved`);
    expectSame(got, want, what);
    rmSync(join(folder, 'moved.plg'));
  }
});

// What the native checker prints for `args` in the files' folder, as text.
async function native(args, line = `"$@" ${args.map(quoted).join(' ')}`) {
  const result = await shell(line, nativeCommand);
  return { status: result.status, stdout: result.stdout.toString() };
}

// Each object of a sound PLG file as check() hands it back, read here by a
// reader of the test's own: the text up to a final Ctrl-Z, lines ended by
// CR LF, LF or a CR alone, fields split at blanks and TABs, '#' comments,
// '*' and ';' comment lines and blank lines skipped, the fields past those
// named left out, a surface value's 16 bits.
function geometryOf(bytes) {
  const text = Buffer.from(bytes).toString('latin1');
  let end = text.length;
  while (end > 0 && (text[end - 1] === '\r' || text[end - 1] === '\n')) {
    end--;
  }
  const kept = end > 0 && text[end - 1] === '\u001a' ? text.slice(0, end - 1) : text;
  const lines = kept.split(/\r\n|\n|\r/);
  const objects = [];
  let i = 0;
  const next = () => {
    while (i < lines.length) {
      const fields = lines[i++].replace(/#.*/, '').split(/[ \t]+/).filter((f) => f !== '');
      if (fields.length > 0 && !fields[0].startsWith('*') && !fields[0].startsWith(';')) {
        return [i, fields];
      }
    }
    return null;
  };
  for (let head = next(); head !== null; head = next()) {
    const [line, [name, vertexCount, polygonCount]] = head;
    const xyz = [];
    for (let v = 0; v < Number(vertexCount); v++) {
      xyz.push(...next()[1].slice(0, 3).map(Number));
    }
    const starts = [0];
    const indices = [];
    const surfaces = [];
    const polygonLines = [];
    for (let p = 0; p < Number(polygonCount); p++) {
      const [at, [surface, count, ...rest]] = next();
      const value = /^[+-]?0x/i.test(surface) ? parseInt(surface, 16) : Number(surface);
      surfaces.push(((value % 65536) + 65536) % 65536);
      indices.push(...rest.slice(0, Number(count)).map(Number));
      starts.push(indices.length);
      polygonLines.push(at);
    }
    objects.push({ index: objects.length, name, line, xyz, starts, indices, surfaces, polygonLines });
  }
  return objects;
}

const soundFiles = [...readdirSync(fixtures).filter((n) => n.endsWith('.plg')), ...toolShapes.map((s) => `${s[0]}.plg`)];

test(`check() gives the native --json document and text report for each of ${fileNames.length} files`, async () => {
  for (const name of fileNames) {
    const bytes = readFileSync(join(files, name));
    const got = await api.check(bytes, { name });
    const json = await native(['--json', name]);
    const text = await native([name]);
    assert.deepEqual(got.report, JSON.parse(json.stdout), `${name}: the JSON report`);
    assert.equal(got.text, text.stdout, `${name}: the text report`);
    assert.equal(got.status, text.status, `${name}: the status`);
    assert.equal(got.geometry, null, `${name}: no geometry unless asked for`);
  }
});

test('check() takes its options and its name as the command takes them', async () => {
  const box = readFileSync(join(files, 'box.plg'));
  const rows = [
    // options, the native command's words, the input (box.plg by default)
    [{ name: 'line.plg', ignore: ['not-closed'] }, ['--ignore', 'not-closed', 'line.plg'], 'line.plg'],
    [{ name: 'inside.plg', error: ['faces-inward'] }, ['--error', 'faces-inward', 'inside.plg'], 'inside.plg'],
    [{ name: 'x.plg', ignore: ['reversed-face'], error: ['reversed-face'] }, ['--ignore', 'reversed-face', '--error', 'reversed-face', 'x.plg'], 'box-reversed.plg', 'x.plg'],
    [{ name: 'line.plg', maxFindings: 2 }, ['--max-findings', '2', 'line.plg'], 'line.plg'],
    [{ name: 'line.plg', maxFindings: 0 }, ['--max-findings', '0', 'line.plg'], 'line.plg'],
    // A name with a path is named in the report as the command names the
    // file it is given: nothing is opened.
    [{ name: 'sub/box.plg' }, ['sub/box.plg']],
    [{ name: './sub/../box.plg' }, ['./sub/../box.plg']],
    [{}, ['input.plg'], 'box.plg', 'input.plg'],
    [{ name: "it's \u00e4 box.plg" }, ["it's \u00e4 box.plg"], 'box.plg', "it's \u00e4 box.plg"],
    [{ name: 'ball.plg' }, ['ball.plg'], 'ball.plg'],
    [{ name: 'other.plg' }, ['other.plg'], 'ball.plg', 'other.plg'],
  ];
  for (const [options, words, input = 'box.plg', copyAs] of rows) {
    if (copyAs !== undefined) {
      copyFileSync(join(files, input), join(files, copyAs));
    }
    const bytes = readFileSync(join(files, input));
    const got = await api.check(bytes, options);
    const json = await native(['--json', ...words]);
    const text = await native(words);
    const what = JSON.stringify(options);
    assert.deepEqual(got.report, JSON.parse(json.stdout), `${what}: the JSON report`);
    assert.equal(got.text, text.stdout, `${what}: the text report`);
    assert.equal(got.status, text.status, `${what}: the status`);
  }
  // '-' is standard input, as for the command: named <stdin>, the tool's
  // command named after the object.
  for (const name of ['ball.plg', 'two-objects.plg']) {
    const got = await api.check(readFileSync(join(files, name)), { name: '-' });
    const json = await native([], `"$@" --json - < ${name}`);
    const text = await native([], `"$@" - < ${name}`);
    assert.deepEqual(got.report, JSON.parse(json.stdout), `${name} as -`);
    assert.equal(got.text, text.stdout, `${name} as -`);
  }
  // Text is its UTF-8; a string, an ArrayBuffer, a Buffer and other views
  // are the same bytes.
  const asText = await api.check(box.toString('utf8'), { name: 'box.plg' });
  for (const input of [box.buffer.slice(box.byteOffset, box.byteOffset + box.length), new Uint8Array(box), new DataView(new Uint8Array(box).buffer)]) {
    assert.deepEqual((await api.check(input, { name: 'box.plg' })).report, asText.report);
  }
  const emptyText = await api.check('', { name: 'empty.plg' });
  assert.deepEqual(emptyText.report, JSON.parse((await native(['--json', 'empty.plg'])).stdout));
  // The reading is told, block by block, up to the whole.
  const seen = [];
  const big = readFileSync(join(files, 'big.plg'));
  await api.check(big, { onProgress: (read, total) => seen.push([read, total]) });
  assert.ok(seen.length > 1 && seen.every(([, total]) => total === big.length), JSON.stringify(seen.slice(0, 3)));
  assert.ok(seen.every(([read], i) => i === 0 || read > seen[i - 1][0]) && seen.at(-1)[0] === big.length);
});

test(`check()'s geometry is what each sound object of ${soundFiles.length} files holds`, async () => {
  for (const name of soundFiles) {
    const bytes = readFileSync(join(files, name));
    const got = await api.check(bytes, { name, geometry: true });
    const want = geometryOf(bytes);
    assert.equal(got.geometry.length, want.length, `${name}: objects`);
    for (const [i, object] of got.geometry.entries()) {
      const what = `${name}, object ${i}`;
      assert.ok(object.xyz instanceof Float64Array && object.polygonStarts instanceof Uint32Array, what);
      assert.ok(object.indices instanceof Uint16Array && object.surfaces instanceof Uint16Array, what);
      assert.ok(object.polygonLines instanceof Float64Array, what);
      assert.deepEqual(
        {
          index: object.index,
          name: object.name,
          line: object.line,
          xyz: Array.from(object.xyz),
          starts: Array.from(object.polygonStarts),
          indices: Array.from(object.indices),
          surfaces: Array.from(object.surfaces),
          polygonLines: Array.from(object.polygonLines),
        },
        want[i],
        what,
      );
      assert.equal(got.report.files[0].objects[i].vertices, object.xyz.length / 3, what);
    }
  }
  // Only sound objects: none for a file with errors.
  const broken = await api.check(readFileSync(join(files, 'truncated.plg')), { geometry: true });
  assert.deepEqual(broken.geometry, []);
});

test('the page\'s shapes of a file\'s objects hold each object\'s own mesh in its place, whatever their kinds', async () => {
  const { checkWithModule } = await import(pathToFileURL(join(packageFolder, 'check-core.js')).href);
  const { meshOf, objectAt, shownOf } = await import('../site/lib/mesh.js');
  const checker = await WebAssembly.compile(readFileSync(join(packageFolder, 'dist', 'tolvaran-check-module.wasm')));
  // Sound files one after another: objects of three kinds, a large one
  // alone, the small ones of a kind sharing a shape.
  const parts = ['box.plg', 'line.plg', 'two-objects.plg', 'big.plg', 'flat.plg', 'ball.plg', 'tetrahedron.plg', 'inside.plg'];
  const bytes = Buffer.concat(parts.map((name) => readFileSync(join(files, name))));
  const got = await checkWithModule(checker, bytes, { name: 'all.plg', geometry: true }, 'file');
  const perObject = await api.check(bytes, { name: 'all.plg', geometry: true });
  assert.equal(got.geometry.count, perObject.geometry.length);
  const shown = shownOf(got.geometry, new Map(got.report.files[0].objects.map((summary) => [summary.index, summary])));
  assert.deepEqual([shown.kinds, shown.shapes.length], [['solid', 'no-area', 'flat'], 4]);
  for (const [o, object] of perObject.geometry.entries()) {
    const what = `object ${o}`;
    const at = objectAt(got.geometry, o);
    assert.deepEqual([at.index, at.name, Array.from(at.xyz), Array.from(at.polygonStarts), Array.from(at.indices), Array.from(at.surfaces)],
      [object.index, object.name, Array.from(object.xyz), Array.from(object.polygonStarts), Array.from(object.indices), Array.from(object.surfaces)], what);
    const mesh = meshOf(object);
    const shape = shown.shapes[shown.place.shape[o]];
    const first = shown.place.vertex[o];
    assert.equal(shape.kind, mesh.kind, what);
    assert.deepEqual(Array.from(shape.vertices.subarray(first * 3, first * 3 + mesh.vertices.length)), Array.from(mesh.vertices), what);
    // Its edges, moved by the vertices before it, among the shape's.
    const edges = new Set();
    for (let i = 0; i < shape.edges.length; i += 2) {
      edges.add(`${shape.edges[i]} ${shape.edges[i + 1]}`);
    }
    for (let i = 0; i < mesh.edges.length; i += 2) {
      assert.ok(edges.has(`${mesh.edges[i] + first} ${mesh.edges[i + 1] + first}`), `${what}: edge ${i / 2}`);
    }
  }
  // A shape whose triangles have one tint gives them as indices into its
  // vertices: the same corners and tints as each its own.
  const cornersOf = (shape) => {
    if (shape.corners) {
      return [Array.from(shape.corners), Array.from(shape.tints)];
    }
    const corners = Array.from(shape.triangles).flatMap((v) => Array.from(shape.vertices.subarray(3 * v, 3 * v + 3)));
    return [corners, Array.from(new Float32Array(Array.from(shape.triangles).flatMap(() => shape.tint)))];
  };
  assert.ok(shown.shapes.some((shape) => !shape.corners) && shown.shapes.some((shape) => shape.corners), 'shapes of both forms');
  // An object alone in its shape (the large one) is drawn as its mesh.
  const alone = Array.from(shown.place.shape.keys()).filter((o) => shown.place.shape.filter((s) => s === shown.place.shape[o]).length === 1);
  assert.ok(alone.length > 0);
  for (const o of alone) {
    const mesh = meshOf(perObject.geometry[o]);
    const shape = shown.shapes[shown.place.shape[o]];
    assert.deepEqual([...cornersOf(shape), shape.groups], [Array.from(mesh.corners), Array.from(mesh.tints), mesh.groups], `object ${o} alone`);
  }
  // Every corner of every object, once.
  const corners = (list) => list.reduce((sum, each) => sum + cornersOf(each)[0].length, 0);
  assert.equal(corners(shown.shapes), perObject.geometry.map(meshOf).reduce((sum, each) => sum + each.corners.length, 0));
});

test('check() refuses what it cannot take, before any check', async () => {
  const box = readFileSync(join(files, 'box.plg'));
  const checkerBytes = readFileSync(join(packageFolder, 'dist', 'tolvaran-check-module.wasm'));
  const digest = createHash('sha256').update(checkerBytes).digest('hex');
  // The checker's own module with a message's bytes changed: a valid module
  // of the same imports and exports that would word a finding otherwise.
  const edited = Buffer.from(checkerBytes);
  const at = edited.indexOf('is not closed');
  assert.ok(at > 0);
  edited.write('is not shut!!', at, 'latin1');
  const notOurs = new RegExp(`not the tolvaran-check module of this package: its SHA-256 is [0-9a-f]{64}, expected ${digest}$`);
  const toolModule = await api.compile();
  const checkerModule = await api.compileChecker();
  const rows = [
    ['a number', () => api.check(42), /^check: input must be a string or bytes \(a Uint8Array, an ArrayBuffer or a Buffer\), not a number$/],
    ['null', () => api.check(null), /not null$/],
    ['an array of bytes', () => api.check([1, 2, 3]), /not an array$/],
    ['options as a string', () => api.check(box, 'box.plg'), /^check: options must be an object$/],
    ['an option check does not take', () => api.check(box, { maxfindings: 3 }),
      /^check: options\.maxfindings is no option of check \(it takes name, ignore, error, maxFindings, geometry, onProgress, wasmBinary, wasmModule\)$/],
    ['a name that is not a string', () => api.check(box, { name: 7 }), /^check: options\.name must be a file name .*not a number$/],
    ['an empty name', () => api.check(box, { name: '' }), /not an empty string$/],
    ['U+0000 in the name', () => api.check(box, { name: 'a\0.plg' }), /options\.name holds U\+0000/],
    ['ignore as a string', () => api.check(box, { ignore: 'not-closed' }), /^check: options\.ignore must be an array of codes, not a string$/],
    ['a code that is not a string', () => api.check(box, { error: ['faces-inward', 3] }), /^check: options\.error\[1\] must be a code \(a string\), not a number$/],
    ['a hole among the codes', () => api.check(box, { ignore: new Array(1) }), /options\.ignore\[0\] must be a code \(a string\), not a hole$/],
    ['a code the checker does not know', () => api.check(box, { ignore: ['not-shut'] }), /^check: unknown code 'not-shut' \(tolvaran-check --help lists them\)$/],
    ['an error to ignore', () => api.check(box, { ignore: ['truncated'] }), /^check: --ignore truncated: an error cannot be ignored, only warnings and notes$/],
    ['a negative cap', () => api.check(box, { maxFindings: -1 }), /^check: options\.maxFindings must be a whole number of findings \(0 or more\), not -1$/],
    ['a cap that is not whole', () => api.check(box, { maxFindings: 2.5 }), /not 2\.5$/],
    ['a cap as text', () => api.check(box, { maxFindings: '2' }), /not a string$/],
    ['geometry as text', () => api.check(box, { geometry: 'yes' }), /^check: options\.geometry must be true or false, not a string$/],
    ['a progress that is no function', () => api.check(box, { onProgress: 1 }), /options\.onProgress must be a function, not a number$/],
    ['the checker module with a message edited', () => api.check(box, { wasmBinary: edited }), notOurs],
    ['the tool\'s module as the checker\'s bytes', () => api.check(box, { wasmBinary: readFileSync(join(packageFolder, 'dist', 'tolvaran-module.wasm')) }), notOurs],
    ['compileChecker with the edited module', () => api.compileChecker({ wasmBinary: edited }), /^compileChecker: options\.wasmBinary is not the tolvaran-check module/],
    ['the tool\'s compiled module', () => api.check(box, { wasmModule: toolModule }), /^check: options\.wasmModule is not a module this package's compileChecker\(\) made$/],
    ['a module that is not compiled', () => api.check(box, { wasmModule: checkerBytes }), /^check: options\.wasmModule must be a WebAssembly\.Module$/],
    // Given both, the bytes are held to the digest too, not passed over.
    ['compileChecker()\'s module beside the edited bytes', () => api.check(box, { wasmModule: checkerModule, wasmBinary: edited }), notOurs],
  ];
  for (const [what, call, message] of rows) {
    await assert.rejects(call(), (error) => error instanceof TypeError && message.test(error.message), what);
  }
  // The checker's own bytes and module are taken; the tool's run() does not
  // take the checker's module.
  const checker = await api.compileChecker({ wasmBinary: checkerBytes });
  for (const options of [{ wasmBinary: checkerBytes }, { wasmModule: checker }, { wasmModule: await api.compileChecker() }]) {
    assert.equal((await api.check(box, { ...options, name: 'box.plg' })).report.files[0].verdict, 'ok');
  }
  await assert.rejects(api.run(['cap.plg', 'cap', '100', '4', '3', '7'], { wasmModule: checker }), TypeError);
});

test('the package\'s own checker modules, edited after it was installed, are refused by check() and the command', async () => {
  // One byte of a message changed in each file, in a copy of the installed
  // package: its modules would report 'is not cloied' with the status of
  // the real ones.
  const copy = join(freshFolder('checker', 'edited'), 'tolvaran');
  cpSync(packageFolder, copy, { recursive: true });
  const edit = (name) => {
    const path = join(copy, 'dist', name);
    const bytes = readFileSync(path);
    const digest = createHash('sha256').update(bytes).digest('hex');
    const at = bytes.indexOf('is not closed');
    assert.ok(at > 0, name);
    bytes.write('i', at + 10, 'latin1');
    writeFileSync(path, bytes);
    return [digest, createHash('sha256').update(bytes).digest('hex')];
  };
  const [moduleDigest, editedModule] = edit('tolvaran-check-module.wasm');
  const [nodeDigest, editedNode] = edit('tolvaran-check-node.wasm');
  const edited = await import(pathToFileURL(join(copy, 'index.js')).href);
  const refusal = `the package's dist/tolvaran-check-module.wasm is not the tolvaran-check module of this package: its SHA-256 is ${editedModule}, expected ${moduleDigest}`;
  const box = readFileSync(join(files, 'box-open.plg'));
  await assert.rejects(edited.check(box), (error) => error.message === refusal, 'check()');
  await assert.rejects(edited.compileChecker(), (error) => error.message === refusal, 'compileChecker()');
  for (const args of [['box-open.plg'], ['--threads', '2', 'big.plg']]) {
    const got = spawnSync(process.execPath, [join(copy, 'bin', 'tolvaran-check.cjs'), ...args], { cwd: files, encoding: 'utf8' });
    assert.equal(got.stderr, `tolvaran-check: the package's dist/tolvaran-check-node.wasm is not its own module: its SHA-256 is ${editedNode}, expected ${nodeDigest}; reinstall the package\n`, describeSet(args));
    assert.equal(got.stdout, '', describeSet(args));
    assert.equal(got.status, 2, describeSet(args));
  }
});

test('checks asked for together take their turns, each with its own result, and what was given is what is checked', async () => {
  const names = [...soundFiles, 'truncated.plg', 'empty.plg', 'binary.plg'];
  const wants = await Promise.all(names.map(async (name) => JSON.parse((await native(['--json', name])).stdout)));
  const inputs = names.map((name) => new Uint8Array(readFileSync(join(files, name))));
  const gots = names.map((name, i) => api.check(inputs[i], { name }));
  // A caller that reuses its buffer once the call is made changes nothing.
  for (const input of inputs) {
    input.fill(0x41);
  }
  for (const [i, got] of (await Promise.all(gots)).entries()) {
    assert.deepEqual(got.report, wants[i], names[i]);
  }
});

test('the page\'s build bundles the checker\'s module, which checks as check() does', async () => {
  // The worker's way: esbuild with the site's settings (build-site.mjs),
  // the package's modules by its alias, the WebAssembly inside the script.
  const folder = freshFolder('checker', 'bundle');
  writeFileSync(
    join(folder, 'entry.js'),
    `import { checkWithModule } from 'tolvaran-package/check-core.js';
import wasm from 'tolvaran-package/dist/tolvaran-check-module.wasm';
self.checkIt = async (bytes, options) => checkWithModule(await WebAssembly.compile(wasm), bytes, options);
`,
  );
  const { siteBundleOptions } = await import(pathToFileURL(join(here, '..', 'site-bundle.mjs')).href);
  await build({
    ...siteBundleOptions(join(dirname(required('TOLVARAN_SITE')), 'package')),
    entryPoints: [join(folder, 'entry.js')],
    outfile: join(folder, 'bundle.js'),
    loader: { '.wasm': 'binary' },
  });
  const script = readFileSync(join(folder, 'bundle.js'), 'utf8');
  assert.doesNotMatch(script, /require\(|node:/, 'the bundle asks for nothing of Node');
  const self = { location: { href: pathToFileURL(join(folder, 'bundle.js')).href } };
  new Function('self', script)(self);
  const bytes = readFileSync(join(files, 'two-objects.plg'));
  const got = await self.checkIt(bytes, { name: 'two-objects.plg', geometry: true });
  const want = await api.check(bytes, { name: 'two-objects.plg', geometry: true });
  assert.deepEqual(got, want);
  await assert.rejects(self.checkIt(bytes, { name: 7 }), /^TypeError: checkWithModule: options\.name must be a file name/);
});
