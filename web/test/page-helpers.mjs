// What the page's tests in chromium share: the site served from 127.0.0.1
// and Debian's chromium driven by playwright-core (useBrowser, in each test
// file), pages opened on it and watched for errors and requests elsewhere,
// the form filled and sent, what the page shows and draws, and a page of the
// tests' own around the built view.
import assert from 'node:assert/strict';
import { cpSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { exportButtonId, exportFormats } from '../site/lib/formats.js';
import { decodeSurface, surfaceColour } from '../site/lib/surface.js';
import { fields, freshFolder, launchChromium, required, runIn, sameFile } from './common.mjs';
import { serve } from './server.mjs';

export const native = [required('TOLVARAN_NATIVE')];

// The site's server and the browser, once useBrowser has started them.
export const session = { site: null, browser: null };
const problems = [];

// Starts the server and the browser before the file's tests and stops them
// after, and adds the file's last test: no page had an error, a console
// error or a request off its site.
export function useBrowser() {
  before(async () => {
    session.site = await serve(required('TOLVARAN_SITE'));
    session.browser = await launchChromium(chromium);
  });
  after(async () => {
    await session.browser?.close();
    await session.site?.close();
  });
  return () =>
    test('nothing went wrong on any page', () => {
      assert.deepEqual(problems, []);
    });
}

export async function openPage(query = '', viewport = { width: 1280, height: 1000 }) {
  const context = await session.browser.newContext({ acceptDownloads: true, viewport });
  // The canvas's pixels stay readable after each frame, for canvasView, and
  // every object URL the page lets go is noted, for revoked.
  await context.addInitScript(() => {
    self.tolvaranKeepDrawing = true;
    self.tolvaranRevoked = new Set();
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (url) => {
      self.tolvaranRevoked.add(url);
      revoke.call(URL, url);
    };
  });
  const page = await context.newPage();
  watch(page, session.site);
  await page.goto(`${session.site.url}index.html${query}`);
  await waitForRuns(page, 1);
  return page;
}

// Every page error, console error and request off `server`'s site, kept for
// the last test.
export function watch(page, server) {
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
    // three.js warns of a second copy of itself on the page.
    if (message.type() === 'warning' && message.text().includes('Multiple instances of Three.js')) {
      problems.push(`console warning: ${message.text()}`);
    }
  });
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(server.url) && !url.startsWith('blob:') && !url.startsWith('data:')) {
      problems.push(`a request elsewhere: ${url}`);
    }
  });
}

export async function runs(page) {
  return Number(await page.getAttribute('#result', 'data-runs'));
}

export async function waitForRuns(page, count) {
  await page.waitForFunction((n) => Number(document.getElementById('result').dataset.runs ?? 0) >= n, count, {
    timeout: 30000,
  });
}

// Fills the form, sends it, and waits for the tool to finish; the time from
// the click to the page showing everything, in milliseconds.
export async function submit(page, args) {
  for (const [i, name] of fields.entries()) {
    await page.fill(`#${name}`, args[i]);
  }
  const before = await runs(page);
  const start = Date.now();
  await page.click('#run');
  await waitForRuns(page, before + 1);
  return Date.now() - start;
}

export async function shown(page) {
  return {
    status: Number(await page.textContent('#status')),
    stdout: await page.textContent('#stdout'),
    stderr: await page.textContent('#stderr'),
  };
}

export async function download(page) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// Until the view has drawn all it was asked to: where it draws in a worker,
// the page has its answers later than it asks (the canvas's data-drawing
// counts those it waits for).
export async function viewSettled(page) {
  await page.waitForFunction(() => (document.getElementById('view').dataset.drawing ?? '0') === '0', null, { timeout: 30000 });
}

// `read` run in the page on a 2D copy of the view's canvas (its pixels can
// be read, which the WebGL canvas's cannot be directly): what it returns.
async function inCanvasCopy(page, read) {
  await viewSettled(page);
  const context = await page.evaluateHandle(() => {
    const canvas = document.getElementById('view');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const copied = copy.getContext('2d');
    copied.drawImage(canvas, 0, 0);
    return copied;
  });
  try {
    return await context.evaluate(read);
  } finally {
    await context.dispose();
  }
}

// What the canvas shows: a fingerprint of it and how many colours it holds,
// and the object's silhouette, the pixels that are not the background:
// their count, their centre and the radius of a disc of their area, as
// fractions of the canvas's height (count 0 when nothing is drawn), and the
// box around them, its sides as fractions of the canvas's width and height.
export async function canvasView(page) {
  return inCanvasCopy(page, (context) => {
    const copy = context.canvas;
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let hash = 2166136261;
    const colours = new Set();
    let count = 0;
    let sumX = 0;
    let sumY = 0;
    const box = { left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
    for (let i = 0; i < pixels.length; i += 4) {
      const value = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
      colours.add(value);
      hash = Math.imul(hash ^ value, 16777619) >>> 0;
      const away = Math.abs(pixels[i] - 15) + Math.abs(pixels[i + 1] - 20) + Math.abs(pixels[i + 2] - 27);
      if (away > 24) {
        const p = i / 4;
        const x = p % copy.width;
        const y = Math.floor(p / copy.width);
        count++;
        sumX += x;
        sumY += y;
        box.left = Math.min(box.left, x / copy.width);
        box.right = Math.max(box.right, (x + 1) / copy.width);
        box.top = Math.min(box.top, y / copy.height);
        box.bottom = Math.max(box.bottom, (y + 1) / copy.height);
      }
    }
    const h = copy.height;
    return {
      hash,
      colours: colours.size,
      count,
      x: count ? (sumX / count - copy.width / 2) / h : 0,
      y: count ? (sumY / count - h / 2) / h : 0,
      radius: Math.sqrt(count / Math.PI) / h,
      box,
    };
  });
}

// Whether the boxes of the elements `a` and `b` on the page do not meet.
export async function apart(page, a, b) {
  const [first, second] = [await page.locator(a).boundingBox(), await page.locator(b).boundingBox()];
  return (
    first.x + first.width <= second.x ||
    second.x + second.width <= first.x ||
    first.y + first.height <= second.y ||
    second.y + second.height <= first.y
  );
}

// What the view holds: its kind and counts of triangles, edges and points.
export async function drawn(page) {
  await viewSettled(page);
  return JSON.parse(await page.getAttribute('#view', 'data-drawn'));
}

// The silhouette radius of a sphere seen from the view's home, 3.2 times
// its bounding radius away with a vertical field of 40 degrees, as a
// fraction of the canvas's height.
export const homeRadius = Math.tan(Math.asin(1 / 3.2)) / Math.tan((20 * Math.PI) / 180) / 2;

// The page in `context` with the worked example in its address: its
// results and its download must be the native tool's.
export async function openWorkedExample(context) {
  const page = await context.newPage();
  const args = ['cap.plg', 'cap', '100', '4', '3', '7'];
  await page.goto(`${session.site.url}index.html?${new URLSearchParams(fields.map((name, i) => [name, args[i]]))}`);
  await waitForRuns(page, 1);
  const want = await runIn(freshFolder('page', 'native'), native, args);
  assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr });
  assert.ok(sameFile((await download(page)).bytes, want.file));
  return page;
}

export const fixtureText = (name) => readFileSync(new URL(`fixtures/${name}`, import.meta.url), 'utf8');

// The export formats whose buttons the page shows, in their order: they
// must be formats.js's, each with its button, and the tests' loops take them
// from here, so that each button is pressed and a button that does nothing
// fails by its name.
export async function exportButtons(page) {
  const ids = await page.$$eval('#exports button', (buttons) => buttons.map((button) => button.id));
  const wanted = exportFormats.map(({ format }) => exportButtonId(format));
  assert.deepEqual(ids, wanted, "the export buttons are not formats.js's");
  return exportFormats.map(({ format }) => format);
}

// A page of the test's own around the built view.js (the exporters in it), with the
// page's reader: objects that did not come from the tool are handed to the
// view as the page hands it the tool's. `show(texts, options, direction)`
// there shows the objects of PLG `texts` with the view's `options`, seen
// from `direction` (in the view's frame; its home if none), and gives the
// camera; `pixelsAt(points)` the canvas's colours at points given as
// fractions of its width and height.
export async function openViewPage() {
  const folder = freshFolder('page', 'view');
  // The site's own worker.js, loaded as a plain script as the page loads it
  // where no worker can start: the objects come from the checker, as the
  // page's do.
  for (const name of ['view.js', 'worker.js']) {
    cpSync(join(required('TOLVARAN_SITE'), name), join(folder, name));
  }
  writeFileSync(join(folder, 'index.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>the view alone</title><link rel="icon" href="data:,">
<style>body { margin: 0 } canvas { display: block; width: 640px; height: 480px }</style></head>
<body><canvas id="view"></canvas>
<script>self.tolvaranKeepDrawing = true;</script>
<script src="view.js"></script>
<script src="worker.js"></script>
<script>
const canvas = document.getElementById('view');
const view = new self.TolvaranObjectView(canvas);
view.resize();
// The objects of the texts, one file after another, as the page shows a
// file's (each text ends in a line break).
self.objectsOf = async (texts) => (await self.tolvaranOpen({ text: texts.map((text) => text.replace(/[^\\n]$/, '$&\\n')).join(''), name: 'view.plg' })).shown;
self.show = async (texts, options, direction) => {
  view.setOptions({ edges: false, sides: false, cull: false, plain: false, ...options });
  view.show(await self.objectsOf(texts));
  view.reset();
  if (direction) {
    const { center, distance } = view.home;
    const [x, y, z] = direction;
    const length = Math.hypot(x, y, z);
    view.camera.position.set(center.x + (x / length) * distance, center.y + (y / length) * distance, center.z + (z / length) * distance);
    view.controls.update();
    view.render();
  }
  return { eye: view.camera.position.toArray(), target: view.controls.target.toArray(), fov: view.camera.fov, aspect: view.camera.aspect };
};
self.pixelsAt = (points) => {
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  return points.map(([fx, fy]) => Array.from(context.getImageData(Math.floor(fx * copy.width), Math.floor(fy * copy.height), 1, 1).data.slice(0, 3)));
};
self.ready = true;
</script></body></html>
`);
  const server = await serve(folder);
  const context = await session.browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  watch(page, server);
  await page.goto(`${server.url}index.html`);
  await page.waitForFunction(() => self.ready === true);
  return {
    page,
    show: (texts, options = {}, direction = null) => page.evaluate((a) => self.show(...a), [texts, options, direction]),
    pixelsAt: (points) => page.evaluate((p) => self.pixelsAt(p), points),
    close: async () => {
      await context.close();
      await server.close();
    },
  };
}

// Where a PLG viewer with the view's camera puts a point of the object, as
// fractions of the canvas's width and height: the camera taken into the
// format's left-handed frame (z negated), and a pinhole projection there,
// whose right is up x forward (x right, y up, z into the screen).
export function formatViewer({ eye, target, fov, aspect }) {
  const toFormat = ([x, y, z]) => [x, y, -z];
  const sub = (a, b) => a.map((v, i) => v - b[i]);
  const dot = (a, b) => a.reduce((sum, v, i) => sum + v * b[i], 0);
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const unit = (a) => a.map((v) => v / Math.hypot(...a));
  const from = toFormat(eye);
  const forward = unit(sub(toFormat(target), from));
  const right = unit(cross([0, 1, 0], forward));
  const up = cross(forward, right);
  const scale = Math.tan((fov * Math.PI) / 360);
  return {
    eye: from,
    project: (point) => {
      const d = sub(point, from);
      const depth = dot(d, forward);
      return [(dot(d, right) / (depth * scale * aspect) + 1) / 2, (1 - dot(d, up) / (depth * scale)) / 2];
    },
  };
}

export const byte = (rgb) => rgb.map((c) => Math.round(c * 255));
export const near = (seen, want, slack = 3) => seen.every((c, i) => Math.abs(c - want[i]) <= slack);

// The box's faces: each polygon's outward normal in the format's frame.
export const boxFaces = [
  { face: '-z', normal: [0, 0, -1] },
  { face: '+z', normal: [0, 0, 1] },
  { face: '-x', normal: [-1, 0, 0] },
  { face: '+x', normal: [1, 0, 0] },
  { face: '-y', normal: [0, -1, 0] },
  { face: '+y', normal: [0, 1, 0] },
  { face: 'cut', normal: [1 / 0.5, 1 / 0.75, 1 / 1.5] },
];

// The faces of `object` (read from box.plg) that a viewer at `eye` sees
// well, each with its centre and its colour.
export function facesSeen(object, eye) {
  let start = 0;
  return boxFaces.flatMap(({ face, normal }, p) => {
    const size = object.sizes[p];
    const centre = [0, 1, 2].map((k) => {
      let sum = 0;
      for (let i = 0; i < size; i++) {
        sum += object.vertices[object.indices[start + i] * 3 + k];
      }
      return sum / size;
    });
    start += size;
    const towards = eye.map((v, k) => v - centre[k]);
    const facing = normal.reduce((sum, v, k) => sum + v * towards[k], 0) / Math.hypot(...normal) / Math.hypot(...towards);
    return facing > 0.25 ? [{ face, p, centre, colour: byte(surfaceColour(decodeSurface(object.colors[p]))) }] : [];
  });
}

// The canvas's colour at its centre.
export function centrePixel(page) {
  return inCanvasCopy(page, (context) => {
    const copy = context.canvas;
    return Array.from(context.getImageData(copy.width >> 1, copy.height >> 1, 1, 1).data.slice(0, 3));
  });
}

// The legend's rows, each its cells' text.
export function legendRows(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#surfaces tbody tr')].map((row) => [
      ...['.hex', '.decimal'].map((part) => row.cells[0].querySelector(part)?.textContent),
      ...[...row.cells].slice(1).map((cell) => cell.textContent.trim()),
    ]),
  );
}

// The page at `viewport`, loaded and run once, with axe-core injected as a
// script of the test's (which the page's policy would refuse): close its
// context when done.
export async function openAxePage(viewport) {
  const context = await session.browser.newContext({ viewport, bypassCSP: true });
  const page = await context.newPage();
  await page.goto(`${session.site.url}index.html`);
  await waitForRuns(page, 1);
  await page.addScriptTag({ path: createRequire(import.meta.url).resolve('axe-core/axe.min.js') });
  return page;
}

// What axe-core finds wrong with the page as it stands, a line each.
export function axeViolations(page) {
  return page.evaluate(async () =>
    (await self.axe.run(document)).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`),
  );
}
