// What the web tests share: the native tool they are held to, argument sets,
// and runs of a command in a fresh folder.
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { isAbsolute, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export function required(name) {
  const value = process.env[name];
  if (!value) {
    throw new Error(`${name} is not set: run these tests through ctest (cmake --workflow --preset web)`);
  }
  return value;
}

// A fresh, empty folder under the scratch folder.
export function freshFolder(...parts) {
  const folder = join(required('TOLVARAN_SCRATCH'), ...parts);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  return folder;
}

// Runs `command` with `args` in `cwd`: its status, standard output and
// standard error as text, and the bytes of the file args[0] names there
// (null when there is none, or it is not a plain file).
export function runIn(cwd, command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], [...command.slice(1), ...args], { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (code, signal) => {
      let file = null;
      // Only a file in the folder: an absolute name may be a device.
      if (args.length > 0 && args[0] !== '' && !isAbsolute(args[0])) {
        const path = join(cwd, args[0]);
        try {
          file = readFileSync(path);
        } catch {
          file = null;
        }
      }
      resolve({
        status: signal ? `signal ${signal}` : code,
        stdout: Buffer.concat(out).toString('utf8'),
        stderr: Buffer.concat(err).toString('utf8'),
        file,
      });
    });
  });
}

// The package installed from its tarball into a fresh project under the
// scratch folder, as a user would install it: the project's folder.
export function installPackage(name) {
  const project = freshFolder(name, 'project');
  execFileSync('npm', ['init', '-y'], { cwd: project, stdio: 'ignore' });
  execFileSync('npm', ['install', '--no-audit', '--no-fund', '--loglevel=error', required('TOLVARAN_TARBALL')], {
    cwd: project,
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return project;
}

// A seeded generator, so that every run tries the same shapes.
export function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The rows of tests/argument-sets.tsv that `surface` runs (their `where` is
// all or names it), each as its name, the status the tool gives and its six
// arguments. The table's head says how a row is written; the C++ tests
// check every row.
export function argumentRows(surface) {
  const table = readFileSync(fileURLToPath(new URL('../../tests/argument-sets.tsv', import.meta.url)), 'utf8');
  const rows = [];
  for (const line of table.split('\n')) {
    // Blanks and TABs only: U+00A0 and the like are written as bytes.
    const fields = line.split(/[ \t]+/).filter((field) => field !== '');
    if (fields.length === 0 || fields[0].startsWith('#')) {
      continue;
    }
    const [name, where, status, ...args] = fields;
    if (where.split(',').some((each) => each === 'all' || each === surface)) {
      rows.push({ name, status: Number(status), args: args.map(argumentOf) });
    }
  }
  return rows;
}

// The rows of tests/conversions.tsv, each as its name, the status the
// converter gives, its input (a path below tests/fixtures/convert, or the
// file name of a tool's output), whether that is given on standard input,
// its output and its option words. The table's head says how a row is
// written.
export function conversionRows() {
  const table = readFileSync(fileURLToPath(new URL('../../tests/conversions.tsv', import.meta.url)), 'utf8');
  const shapes = new Map(argumentRows('platforms').concat(argumentRows('all')).map((row) => [row.name, row.args]));
  const rows = [];
  for (const line of table.split('\n')) {
    const fields = line.split(/[ \t]+/).filter((field) => field !== '');
    if (fields.length === 0 || fields[0].startsWith('#')) {
      continue;
    }
    const [name, status, given, output, ...options] = fields;
    const stdin = given.startsWith('<');
    let input = stdin ? given.slice(1) : given;
    let shape = null;
    if (input.startsWith('tool:')) {
      shape = shapes.get(input.slice(5));
      input = shape[0];
    }
    rows.push({ name, status: Number(status), input, stdin, output, options, shape });
  }
  return rows;
}

// A folder holding what every conversion starts from: a copy of
// tests/fixtures/convert and the native tool's outputs the table names.
export function conversionFiles(folder, nativeTool) {
  cpSync(fileURLToPath(new URL('../../tests/fixtures/convert', import.meta.url)), folder, { recursive: true });
  for (const row of conversionRows()) {
    if (row.shape !== null && !existsSync(join(folder, row.input))) {
      execFileSync(nativeTool, row.shape, { cwd: folder, stdio: 'ignore' });
    }
  }
  return folder;
}

// The argument a field of the table stands for: '' the empty argument, @N a
// name of N bytes 'n', and in any other field \xHH the byte HH and \\ a
// backslash.
function argumentOf(field) {
  if (field === "''") {
    return '';
  }
  const name = field.match(/^@(\d+)$/);
  if (name) {
    return 'n'.repeat(Number(name[1]));
  }
  const bytes = [];
  for (const [, backslash, hex, text] of field.matchAll(/(\\\\)|\\x([0-9a-fA-F]{2})|([^\\]+)/g)) {
    bytes.push(...(backslash ? Buffer.from('\\') : hex ? [parseInt(hex, 16)] : Buffer.from(text)));
  }
  return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(Uint8Array.from(bytes));
}

// Argument sets in the tool's own words: the command lines of other than
// six arguments (the usage text, arguments past the sixth ignored), the
// table's rows, then `randomCount` consistent shapes, which are written.
export function argumentSets(randomCount) {
  const otherLengths = [
    [],
    ['ball.plg'],
    ['ball.plg', 'ball', '300', '30', '15'],
    ['ball.plg', 'ball', '300', '30', '15', '10', 'extra', '-v'],
  ].map((args) => ({ name: describeSet(args), status: 0, args }));
  const random = randomShapes(20261222, randomCount, { maxLat: 250, minLng: 1, maxLng: 400 }).map((args) => ({
    name: args[1],
    status: 0,
    args,
  }));
  return [...otherLengths, ...argumentRows('package'), ...random];
}

// `count` seeded consistent argument sets, named r0.plg ...: lat up to
// maxLat, lng from minLng up to maxLng or the most the counts allow.
export function randomShapes(seed, count, { maxLat, minLng, maxLng }) {
  const random = seeded(seed);
  const pick = (low, high) => low + Math.floor(random() * (high - low + 1));
  const shapes = [];
  for (let i = 0; i < count; i++) {
    const lat = pick(2, maxLat);
    const lng = pick(minLng, Math.min(Math.floor((32767 - 2) / (lat - 1)), Math.floor(32767 / lat), maxLng));
    const radius = pick(-16383, 16383);
    const color = pick(-32768, 32767);
    shapes.push([`r${i}.plg`, `r${i}`, String(radius), String(lng), String(lat), String(color)]);
  }
  return shapes;
}

// A few argument sets that show every kind of outcome: the usage example,
// a negative radius with a UTF-8 name, the largest object, a refusal and
// the zero stop.
export const showcaseSets = argumentRows('firefox').map((row) => row.args);

// The page's six fields, the tool's arguments in order.
export const fields = ['filename', 'objname', 'radius', 'lng', 'lat', 'color'];

// Debian's chromium, or another one named by CHROMIUM or found on PATH,
// started by playwright-core's `chromium`: no connection anywhere but the
// site, and WebGL in software, or (webgl false) no WebGL at all.
export function launchChromium(chromium, { webgl = true } = {}) {
  const quiet = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  return chromium.launch({
    executablePath: findBrowser('CHROMIUM', ['chromium', 'chromium-browser'], '/usr/bin/chromium'),
    args: [...quiet, ...(webgl ? ['--enable-unsafe-swiftshader'] : ['--disable-webgl', '--disable-3d-apis'])],
  });
}

// A browser: the one the environment variable names, else the first of
// `names` on PATH, else `fallback`. Never one a tool downloads for itself.
export function findBrowser(variable, names, fallback) {
  if (process.env[variable]) {
    return process.env[variable];
  }
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH
    }
  }
  return fallback;
}

export function describeSet(args) {
  return JSON.stringify(args);
}

export function sameFile(a, b) {
  if (a === null || b === null) {
    return a === b;
  }
  return Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}

// Runs `task` over `items`, at most `width` at a time.
export async function eachLimited(items, width, task) {
  let next = 0;
  const workers = Array.from({ length: Math.min(width, items.length) }, async () => {
    while (next < items.length) {
      const i = next++;
      await task(items[i], i);
    }
  });
  await Promise.all(workers);
}

