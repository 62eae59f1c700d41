// What the web tests share: the native tool they are held to, argument sets,
// and runs of a command in a fresh folder.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { isAbsolute, join } from 'node:path';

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

// Argument sets in the tool's own words: the usage text, the examples, the
// largest shapes, refusals, the zero stop, a folder that does not exist,
// UTF-8 names, the decimal reading, then `randomCount` consistent shapes.
export function argumentSets(randomCount) {
  const sets = [
    [],
    ['ball.plg'],
    ['ball.plg', 'ball', '300', '30', '15'],
    ['ball.plg', 'ball', '300', '30', '15', '10'],
    ['ball.plg', 'ball', '300', '30', '15', '10', 'extra', '-v'],
    ['cap.plg', 'cap', '100', '4', '3', '7'],
    ['big.plg', 'big', '16000', '181', '181', '5'],
    ['big.plg', 'big', '16383', '181', '181', '-32768'],
    ['tall.plg', 'tall', '16383', '3', '10922', '1'],
    ['flat.plg', 'flat', '16383', '10922', '3', '2'],
    ['wide.plg', 'wide', '16383', '16383', '2', '3'],
    ['thin.plg', 'thin', '16383', '2', '16383', '4'],
    ['pin.plg', 'pin', '9999', '1', '32766', '5'],
    ['long.plg', 'long', '100', '1777', '18', '1'],
    ['neg.plg', 'neg', '-300', '30', '15', '10'],
    ['zero.plg', 'zero', '0', '12', '12', '8'],
    ['dot.plg', 'dot', 'abc', '5', '4', '1'],
    ['conv.plg', 'conv', '300abc', ' 30', '+15', '10.9'],
    ['wrap.plg', 'wrap', '300', '30', '65551', '10'],
    ['stop.plg', 'stop', '300', '30', '0', '10'],
    ['stop.plg', 'stop', '300', '0', '15', '10'],
    ['stop.plg', '#bad name', '20000', '0', '-1', '10'],
    ['stop.plg', 'stop', '300', '', '', '10'],
    ['no/such/ball.plg', 'ball', '300', '30', '0', '10'],
    ['no/such/ball.plg', 'ball', '300', '30', '15', '10'],
    ['refused.plg', 'ball', '300', '4', '1', '7'],
    ['refused.plg', 'ball', '300', '-4', '3', '7'],
    ['refused.plg', 'ball', '16384', '4', '3', '7'],
    ['refused.plg', 'ball', '300', '200', '200', '7'],
    ['refused.plg', 'ball', '300', '182', '181', '7'],
    ['refused.plg', '', '300', '30', '15', '7'],
    ['refused.plg', 'my ball', '300', '30', '15', '7'],
    ['refused.plg', '#ball', '300', '30', '15', '7'],
    ['refused.plg', 'ball\r', '300', '30', '15', '7'],
    ['refused.plg', '\u001b[2J', '300', '30', '15', '7'],
    ['\u7403\u4f53.plg', '\u7403\u4f53', '100', '4', '3', '7'],
    ['kugel_\u00e4.plg', 'kugel-\u00e9t\u00e9', '100', '4', '3', '7'],
    ['\u{1f310}.plg', '\u{1f310}', '100', '8', '6', '7'],
    ['no/\u00e4/ball.plg', 'ball', '100', '4', '3', '7'],
    ['no/\u001b[31mRED\nfake', 'ball', '100', '4', '3', '7'],
    ['quote\'s.plg', 'q', '100', '4', '3', '7'],
    ['bom.plg', '\ufeff#ball', '100', '4', '3', '7'],
    ['\ufeffbom.plg', '\u00a0', '100', '4', '3', '7'],
    ['cap.plg', 'cap', '100', '1', '2', '7'],
    ['cap.plg', 'cap', '100', '2', '40', '7'],
    ['cap.plg', 'cap', '1', '3', '2', '7'],
  ];
  return [...sets, ...randomShapes(20261222, randomCount, { maxLat: 250, minLng: 1, maxLng: 400 })];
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
export const showcaseSets = [
  ['ball.plg', 'ball', '300', '30', '15', '10'],
  ['cap.plg', 'k\u00fcgel', '-100', '4', '3', '7'],
  ['big.plg', 'big', '16000', '181', '181', '5'],
  ['ball.plg', 'ball', '300', '4', '1', '7'],
  ['ball.plg', 'ball', '300', '30', '0', '10'],
];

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

