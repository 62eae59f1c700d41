// The page in a real browser: Debian's chromium, driven by playwright-core,
// on the built site served from 127.0.0.1. The form is filled and sent as a
// user would, the real download is compared with the native tool's file,
// and the view, the address and the messages are checked.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { describeSet, findBrowser, freshFolder, randomShapes, required, runIn, sameFile } from './common.mjs';
import { serve } from './server.mjs';

const native = [required('TOLVARAN_NATIVE')];
const fields = ['filename', 'objname', 'radius', 'lng', 'lat', 'color'];

// Debian's chromium, or another one named by CHROMIUM or found on PATH.
const findChromium = () => findBrowser('CHROMIUM', ['chromium', 'chromium-browser'], '/usr/bin/chromium');

let site;
let browser;
const problems = [];

before(async () => {
  site = await serve(required('TOLVARAN_SITE'));
  browser = await chromium.launch({
    executablePath: findChromium(),
    // No connection anywhere but the site, and WebGL in software.
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
      '--enable-unsafe-swiftshader',
    ],
  });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

async function openPage(query = '', viewport = { width: 1280, height: 1000 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const page = await context.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
  });
  // Every request must stay on the site.
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(site.url) && !url.startsWith('blob:') && !url.startsWith('data:')) {
      problems.push(`a request elsewhere: ${url}`);
    }
  });
  await page.goto(`${site.url}index.html${query}`);
  await waitForRuns(page, 1);
  return page;
}

async function runs(page) {
  return Number(await page.getAttribute('#result', 'data-runs'));
}

async function waitForRuns(page, count) {
  await page.waitForFunction((n) => Number(document.getElementById('result').dataset.runs ?? 0) >= n, count, {
    timeout: 30000,
  });
}

// Fills the form, sends it, and waits for the tool to finish; the time from
// the click to the page showing everything, in milliseconds.
async function submit(page, args) {
  for (const [i, name] of fields.entries()) {
    await page.fill(`#${name}`, args[i]);
  }
  const before = await runs(page);
  const start = Date.now();
  await page.click('#run');
  await waitForRuns(page, before + 1);
  return Date.now() - start;
}

async function shown(page) {
  return {
    status: Number(await page.textContent('#status')),
    stdout: await page.textContent('#stdout'),
    stderr: await page.textContent('#stderr'),
  };
}

async function download(page) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// A fingerprint of what the canvas shows, and how many colours it holds.
async function canvasPicture(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('view');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let hash = 2166136261;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      const value = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
      colours.add(value);
      hash = Math.imul(hash ^ value, 16777619) >>> 0;
    }
    return { hash, colours: colours.size };
  });
}

function downloadCases() {
  const cases = [
    ['ball.plg', 'ball', '300', '30', '15', '10'],
    ['cap.plg', 'cap', '100', '4', '3', '7'],
    ['big.plg', 'big', '16000', '181', '181', '5'],
    ['big2.plg', 'big', '16383', '181', '181', '-32768'],
    ['tall.plg', 'tall', '16383', '3', '10922', '1'],
    ['flat.plg', 'flat', '16383', '10922', '3', '2'],
    ['wide.plg', 'wide', '16383', '16383', '2', '3'],
    ['thin.plg', 'thin', '16383', '2', '16383', '4'],
    ['neg.plg', 'neg', '-300', '30', '15', '10'],
    ['zero.plg', 'zero', '0', '12', '12', '8'],
    ['dot.plg', 'dot', 'abc', '5', '4', '1'],
    ['conv.plg', 'conv', '300abc', ' 30', '+15', '10.9'],
    ['wrap.plg', 'wrap', '300', '30', '65551', '10'],
    ['kugel.plg', '\u7403\u4f53', '100', '8', '6', '7'],
    ['line.plg', 'line', '100', '1', '5', '7'],
    ['flat2.plg', 'flat2', '100', '2', '6', '7'],
    // White space to Unicode, but not to the tool: part of the name.
    ['nbsp.plg', '\u00a0', '100', '4', '3', '7'],
    ['sep.plg', '\u2028', '100', '4', '3', '7'],
    ['bom.plg', '\ufeff#ball', '300', '30', '15', '10'],
  ];
  return [...cases, ...randomShapes(7, 8, { maxLat: 200, minLng: 3, maxLng: 300 })];
}

test('each download is the native tool\'s file, byte for byte, and the largest takes under a second', async () => {
  const page = await openPage();
  for (const args of downloadCases()) {
    const elapsed = await submit(page, args);
    const want = await runIn(freshFolder('page', 'native'), native, args);
    assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr }, describeSet(args));
    const file = await download(page);
    assert.equal(file.name, args[0], describeSet(args));
    assert.ok(sameFile(file.bytes, want.file), `${describeSet(args)}: the download differs`);
    const counts = await page.textContent('#counts');
    const [vertices, polygons] = want.file.toString('utf8').split('\r\n')[3].split(' ').slice(-2);
    assert.ok(counts.includes(`${vertices} vertices, ${polygons} polygons, ${want.file.length} bytes`), `${describeSet(args)}: ${counts}`);
    if (args[0] === 'big.plg') {
      console.log(`the largest object written and drawn in ${elapsed} ms`);
      assert.ok(elapsed < 1000, `the largest object took ${elapsed} ms to write and draw`);
    }
  }
  await page.context().close();
});

test('a refused shape shows the tool\'s message and offers no download; the zero stop shows status 3', async () => {
  const page = await openPage();
  for (const args of [
    ['ball.plg', 'ball', '300', '4', '1', '7'],
    ['ball.plg', 'ball', '300', '200', '200', '7'],
    ['ball.plg', '#ball', '300', '30', '15', '7'],
    ['no/such/ball.plg', 'ball', '300', '30', '15', '10'],
    ['ball.plg', 'ball', '300', '30', '0', '10'],
  ]) {
    await submit(page, args);
    const want = await runIn(freshFolder('page', 'native'), native, args);
    assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr }, describeSet(args));
    assert.notEqual(want.status, 0);
    assert.equal(await page.$('#download'), null, `${describeSet(args)}: a download is offered`);
  }
  assert.equal(await page.textContent('#status'), '3');
  await page.context().close();
});

test('the view is drawn, and turns by dragging and by the keyboard', async () => {
  const page = await openPage();
  const first = await canvasPicture(page);
  assert.ok(first.colours > 20, `the canvas holds ${first.colours} colours`);
  const box = await page.locator('#view').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 150, box.y + box.height / 2 + 40, { steps: 8 });
  await page.mouse.up();
  const dragged = await canvasPicture(page);
  assert.notEqual(dragged.hash, first.hash, 'dragging did not turn the object');
  await page.focus('#view');
  await page.keyboard.press('Shift+ArrowLeft');
  const turned = await canvasPicture(page);
  assert.notEqual(turned.hash, dragged.hash, 'Shift and an arrow key did not turn the object');
  for (const option of ['#wireframe', '#sides', '#cull']) {
    const before = await canvasPicture(page);
    await page.check(option);
    const afterChange = await canvasPicture(page);
    assert.notEqual(afterChange.hash, before.hash, `${option} changed nothing`);
  }
  await page.context().close();
});

test('the address keeps the arguments, both ways', async () => {
  const args = ['a&b #1.plg', 'k\u00fcgel', '-250', '12', '9', '-3'];
  const query = `?${new URLSearchParams(fields.map((name, i) => [name, args[i]]))}`;
  const page = await openPage(query);
  for (const [i, name] of fields.entries()) {
    assert.equal(await page.inputValue(`#${name}`), args[i], name);
  }
  const want = await runIn(freshFolder('page', 'native'), native, args);
  assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr });
  assert.ok(sameFile((await download(page)).bytes, want.file));

  await submit(page, ['cap.plg', 'cap', '100', '4', '3', '7']);
  const address = new URL(page.url()).searchParams;
  assert.deepEqual(
    fields.map((name) => address.get(name)),
    ['cap.plg', 'cap', '100', '4', '3', '7'],
  );
  await page.context().close();
});

test('the page works with the keyboard alone and fits a phone screen', async () => {
  const page = await openPage('', { width: 390, height: 844 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
  const unlabelled = await page.evaluate(() =>
    [...document.querySelectorAll('input')].filter((input) => !input.labels || input.labels.length === 0).map((i) => i.id),
  );
  assert.deepEqual(unlabelled, []);
  await page.focus('#lat');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('1');
  const before = await runs(page);
  await page.keyboard.press('Enter');
  await waitForRuns(page, before + 1);
  assert.equal(await page.textContent('#status'), '2');
  await page.context().close();
});

test('a screenshot of the page, for the README', async () => {
  const page = await openPage();
  await page.check('#wireframe');
  const path = process.env.TOLVARAN_SCREENSHOT || `${freshFolder('page', 'shot')}/web.png`;
  await page.screenshot({ path, fullPage: true });
  await page.context().close();
});

test('without WebGL the page says so, and the results and the download stand', async () => {
  const plain = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
      '--disable-quic', '--disable-webgl', '--disable-3d-apis'],
  });
  const context = await plain.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const args = ['cap.plg', 'cap', '100', '4', '3', '7'];
  await page.goto(`${site.url}index.html?${new URLSearchParams(fields.map((name, i) => [name, args[i]]))}`);
  await waitForRuns(page, 1);
  const want = await runIn(freshFolder('page', 'native'), native, args);
  assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr });
  assert.ok(sameFile((await download(page)).bytes, want.file));
  assert.match(await page.textContent('#view-problem'), /cannot draw the object/);
  assert.equal(await page.isVisible('#view-problem'), true);
  await plain.close();
});

test('nothing went wrong on any page', () => {
  assert.deepEqual(problems, []);
});
