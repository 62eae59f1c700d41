// The converter in the npm package, installed from its tarball as a user
// would install it, against the native release converter: `tolvaran-convert`
// under Node must leave the same files and print the same standard output
// and standard error, byte for byte, with the same status, on every row of
// tests/conversions.tsv (scripts/compare-platforms --converter runs both);
// and convert() must give the bytes, the side files and the report that the
// native converter gives for the same input, and refuse what it cannot take.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, readdirSync, readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { conversionFiles, conversionRows, freshFolder, installPackage, required } from './common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const nativeConvert = required('TOLVARAN_NATIVE_CONVERT');
const nativeTool = required('TOLVARAN_NATIVE');
const project = installPackage('converter');
const packageFolder = join(project, 'node_modules', 'tolvaran');
const api = await import(pathToFileURL(join(packageFolder, 'index.js')).href);
const { convertOptionTable } = await import(pathToFileURL(join(packageFolder, 'convert-options.js')).href);
const start = conversionFiles(freshFolder('converter', 'start'), nativeTool);

test('tolvaran-convert under Node gives the native files, console and status on every conversion', () => {
  const run = spawnSync(join(root, 'scripts', 'compare-platforms'),
    ['--converter', nativeConvert, '--', process.execPath, join(packageFolder, 'bin', 'tolvaran-convert.cjs')],
    { cwd: root, encoding: 'utf8' });
  assert.equal(run.status, 0, `${run.stdout}${run.stderr}`);
  assert.match(run.stdout, /conversions, identical bytes and files/);
});

// A row's option words as convert()'s options, by the option table.
function optionsOf(words) {
  const options = {};
  for (let i = 0; i < words.length; i++) {
    const row = convertOptionTable.find(([, option]) => option === words[i]);
    if (row === undefined) {
      return null; // --help, --version: the command's alone
    }
    const [name, , type] = row;
    options[name] = type === 'boolean' ? true : type === 'number' ? Number(words[++i]) : words[++i];
  }
  return options;
}

const extension = (name) => name.slice(name.lastIndexOf('.') + 1);

// The native converter on the same input under the names convert() gives
// it, with the formats named as convert() names them (--from, --to), in a
// folder of its own: its status, files and standard error.
function nativeConversion(folder, input, options) {
  const from = options.from;
  const to = options.to;
  copyFileSync(input, join(folder, `input.${from}`));
  const words = [];
  for (const [name, option, type] of convertOptionTable) {
    const value = options[name];
    if (value === undefined || name === 'json') {
      continue;
    }
    words.push(...(type === 'boolean' ? (value ? [option] : []) : [option, String(value)]));
  }
  if (options.json !== false) {
    words.push('--json');
  }
  const run = spawnSync(nativeConvert, [...words, `input.${from}`, `output.${to}`], { cwd: folder });
  const files = {};
  for (const name of readdirSync(folder)) {
    if (name !== `input.${from}`) {
      files[name] = readFileSync(join(folder, name));
    }
  }
  return { status: run.status, files, stderr: run.stderr.toString('utf8') };
}

const apiRows = conversionRows().filter(
  (row) => !row.stdin && row.output !== '-' && existsSync(join(start, row.input)) && optionsOf(row.options) !== null,
);

test('convert() gives the native bytes, side files and report on every conversion of a file', async (t) => {
  for (const row of apiRows) {
    await t.test(row.name, async () => {
      const options = { from: extension(row.input), to: extension(row.output), ...optionsOf(row.options) };
      const input = readFileSync(join(start, row.input));
      const native = nativeConversion(freshFolder('converter', 'api', row.name), join(start, row.input), options);
      if (native.status === 2) {
        const said = native.stderr.replace(/^tolvaran-convert: /, '').trimEnd();
        await assert.rejects(api.convert(input, options), (error) => error instanceof TypeError && error.message === `convert: ${said}`);
        return;
      }
      const result = await api.convert(input, options);
      assert.equal(result.status, native.status, result.stderr);
      assert.equal(result.stderr, native.stderr);
      const output = `output.${options.to}`;
      assert.deepEqual(result.bytes === null ? null : Buffer.from(result.bytes), native.files[output] ?? null);
      const sides = Object.fromEntries(Object.entries(native.files).filter(([name]) => name !== output));
      assert.deepEqual(Object.fromEntries(Object.entries(result.files).map(([name, bytes]) => [name, Buffer.from(bytes)])), sides);
      if (native.status === 0) {
        const report = native.stderr.slice(native.stderr.lastIndexOf('\n{') + 1);
        assert.deepEqual(result.report, JSON.parse(report));
      } else {
        assert.equal(result.report, null);
      }
    });
  }
});

test('convert() takes text as its UTF-8, and gives the summary as text with json false', async () => {
  const text = readFileSync(join(start, 'cube_outward.obj'), 'utf8');
  const fromText = await api.convert(text, { from: 'obj', to: 'ply', ascii: true, json: false });
  const native = nativeConversion(freshFolder('converter', 'text'), join(start, 'cube_outward.obj'),
    { from: 'obj', to: 'ply', ascii: true, json: false });
  assert.equal(fromText.status, 0);
  assert.deepEqual(Buffer.from(fromText.bytes), native.files['output.ply']);
  assert.equal(fromText.report, native.stderr);
  assert.equal(fromText.report, 'tolvaran-convert: cube: 8 vertices, 6 polygons, faces outward\n');
});

test('convert() refuses, before any run, what it cannot take', async () => {
  const cube = readFileSync(join(start, 'cube_outward.obj'));
  const names = convertOptionTable.map(([name]) => name).join(', ');
  const cases = [
    ['options that are not an object', () => api.convert(cube, 'obj'), /^convert: options must be an object$/],
    ['no input format', () => api.convert(cube, { to: 'plg' }), /^convert: options\.from is needed: the input's format/],
    ['no output format', () => api.convert(cube, { from: 'obj' }), /^convert: options\.to is needed: the output's format/],
    ['an unknown option', () => api.convert(cube, { from: 'obj', to: 'plg', Scale: 2 }),
      new RegExp(`^convert: options\\.Scale is no option of convert \\(it takes ${names}, wasmBinary, wasmModule\\)$`)],
    ['a number as text', () => api.convert(cube, { from: 'obj', to: 'plg', scale: '2' }), /^convert: options\.scale must be a finite number, not a string$/],
    ['an infinite number', () => api.convert(cube, { from: 'obj', to: 'plg', fit: Infinity }), /^convert: options\.fit must be a finite number/],
    ['a flag as a number', () => api.convert(cube, { from: 'obj', to: 'plg', force: 1 }), /^convert: options\.force must be true or false, not a number$/],
    ['an empty format', () => api.convert(cube, { from: '', to: 'plg' }), /^convert: options\.from must be a format's name/],
    ['input of another kind', () => api.convert(42, { from: 'obj', to: 'plg' }), /^convert: input must be a string or bytes/],
    ['a format the converter does not know', () => api.convert(cube, { from: 'obj', to: 'xyz' }), /^convert: /],
    ['decimals past 9', () => api.convert(cube, { from: 'obj', to: 'plg', decimals: 10 }), /^convert: .*--decimals/],
    ['a module that is not the converter', async () => api.convert(cube, { from: 'obj', to: 'plg', wasmModule: await api.compileChecker() }),
      /^convert: options\.wasmModule is not a module this package's compileConverter\(\) made$/],
  ];
  for (const [what, call, expected] of cases) {
    await assert.rejects(call(), (error) => error instanceof TypeError && expected.test(error.message), what);
  }
});

test('convert() runs on a module compileConverter() made, and conversions asked together take turns', async () => {
  const wasmModule = await api.compileConverter();
  const inputs = ['cube_outward.obj', 'two_objects.obj', 'hexagon.obj'].map((name) => readFileSync(join(start, name)));
  const results = await Promise.all(inputs.map((input) => api.convert(input, { from: 'obj', to: 'glb', wasmModule })));
  for (const [i, result] of results.entries()) {
    const native = nativeConversion(freshFolder('converter', 'turns', String(i)),
      join(start, ['cube_outward.obj', 'two_objects.obj', 'hexagon.obj'][i]), { from: 'obj', to: 'glb' });
    assert.deepEqual(Buffer.from(result.bytes), native.files['output.glb'], basename(String(i)));
  }
  const wasmBinary = readFileSync(join(packageFolder, 'dist', 'tolvaran-convert-module.wasm'));
  const given = await api.convert(inputs[0], { from: 'obj', to: 'stl', wasmBinary });
  assert.equal(given.status, 0);
  await assert.rejects(api.convert(inputs[0], { from: 'obj', to: 'stl', wasmBinary: wasmBinary.subarray(0, 8) }), TypeError);
});

test('the package lists the converter command', () => {
  const manifest = JSON.parse(readFileSync(join(packageFolder, 'package.json'), 'utf8'));
  assert.equal(manifest.bin['tolvaran-convert'], 'bin/tolvaran-convert.cjs');
  const version = execFileSync(process.execPath, [join(packageFolder, 'bin', 'tolvaran-convert.cjs'), '--version'], { encoding: 'utf8' });
  assert.equal(version, execFileSync(nativeConvert, ['--version'], { encoding: 'utf8' }));
});
