// The page in a real browser: Debian's chromium, driven by playwright-core,
// on the built site served from 127.0.0.1. The form is filled and sent as a
// user would, the real download is compared with the native tool's file,
// the exports are read back, and the view, the legend, the address and the
// messages are checked.
import assert from 'node:assert/strict';
import { cpSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { chromium } from 'playwright-core';
import { readPlg } from './plg-reader.mjs';
import { background } from '../site/lib/surface.js';
import { argumentRows, describeSet, fields, freshFolder, launchChromium, randomShapes, required, runIn, sameFile } from './common.mjs';
import { assertExported, readExport } from './exports.mjs';
import {
  apart, boxFaces, canvasView, centrePixel, download, drawn, facesSeen, fixtureText, formatViewer, homeRadius, legendRows,
  native, near, openPage, openViewPage, openWorkedExample, runs, session, shown, submit, useBrowser, waitForRuns, watch,
} from './page-helpers.mjs';
import { serve } from './server.mjs';

const nothingWentWrong = useBrowser();

function downloadCases() {
  return [...argumentRows('page').map((row) => row.args), ...randomShapes(7, 8, { maxLat: 200, minLng: 3, maxLng: 300 })];
}

// Whether the page has let the object URL `href` go.
function revoked(page, href) {
  return page.evaluate((url) => self.tolvaranRevoked.has(url), href);
}

test('each download is the native tool\'s file, byte for byte, and the one it replaced is let go', async () => {
  const page = await openPage();
  let replaced = await page.getAttribute('#download', 'href');
  for (const args of downloadCases()) {
    const elapsed = await submit(page, args);
    assert.equal(await revoked(page, replaced), true, `${describeSet(args)}: the last download's object URL is kept`);
    replaced = await page.getAttribute('#download', 'href');
    assert.equal(await revoked(page, replaced), false, `${describeSet(args)}: the new download's object URL is let go`);
    const want = await runIn(freshFolder('page', 'native'), native, args);
    assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr }, describeSet(args));
    const file = await download(page);
    assert.equal(file.name, args[0], describeSet(args));
    assert.ok(sameFile(file.bytes, want.file), `${describeSet(args)}: the download differs`);
    const counts = await page.textContent('#counts');
    const [vertices, polygons] = want.file.toString('utf8').split('\r\n')[3].split(' ').slice(-2);
    assert.ok(counts.includes(`${vertices} vertices, ${polygons} polygons, ${want.file.length} bytes`), `${describeSet(args)}: ${counts}`);
    if (args[0] === 'big.plg') {
      // A figure, not a promise: web/bench/page.mjs measures it.
      console.log(`the largest object written and drawn in ${elapsed} ms`);
    }
  }
  await page.context().close();
});

test('a refused shape shows the tool\'s message and offers no download; the zero stop shows status 3', async () => {
  const page = await openPage();
  const noFile = 'No file was written.';
  for (const [args, counts] of [
    [['ball.plg', 'ball', '300', '4', '1', '7'], noFile],
    [['ball.plg', 'ball', '300', '200', '200', '7'], noFile],
    [['ball.plg', '#ball', '300', '30', '15', '7'], noFile],
    [['no/such/ball.plg', 'ball', '300', '30', '15', '10'], noFile],
    [['no/such/ball.plg', 'ball', '300', '30', '0', '10'], noFile],
    [['ball.plg', 'ball', '300', '30', '0', '10'], 'The file is empty.'],
  ]) {
    await submit(page, args);
    const want = await runIn(freshFolder('page', 'native'), native, args);
    assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr }, describeSet(args));
    assert.notEqual(want.status, 0);
    assert.equal(await page.$('#download'), null, `${describeSet(args)}: a download is offered`);
    assert.equal(await page.textContent('#counts'), counts, describeSet(args));
  }
  assert.equal(await page.textContent('#status'), '3');
  await page.context().close();
});

// The page after a run it did not give the tool: no status, no console
// text, no file and nothing drawn, and `why` beside the form and in the view.
async function assertNotRun(page, why, what) {
  for (const id of ['#status', '#stdout', '#stderr']) {
    assert.equal(await page.textContent(id), '', `${what}: ${id}`);
  }
  assert.equal(await page.textContent('#counts'), 'No file was written.', what);
  assert.equal(await page.$('#download'), null, `${what}: a download is offered`);
  assert.equal(await page.isVisible('#head-box'), false, `${what}: the first lines of a file are shown`);
  assert.match(await page.textContent('#summary-status'), why, what);
  assert.equal(await page.isVisible('#summary'), true, what);
  assert.match(await page.textContent('#view-note'), why, what);
  assert.equal((await drawn(page)).kind, null, `${what}: an object is drawn`);
  assert.equal((await canvasView(page)).count, 0, `${what}: the canvas shows an object`);
}

test('a run the page cannot give the tool clears the last one and says why', async () => {
  // A NUL cannot be on a command line: the address's own is refused.
  const page = await openPage(`?${new URLSearchParams({ objname: '\0' })}`);
  await assertNotRun(page, /^The page did not run the tool: objname holds U\+0000, which no command line can carry\.$/, 'objname=%00');
  for (const [args, why] of [
    [['ball.plg', 'a\0b', '300', '30', '15', '10'], /objname holds U\+0000/],
    [['ball.plg', 'ball', '300', '30', 'x'.repeat(131072), '10'], /lat is 131072 bytes in UTF-8; a command line carries at most 131071 bytes in one argument\.$/],
  ]) {
    await submit(page, ['ball.plg', 'ball', '300', '30', '15', '10']);
    assert.equal((await drawn(page)).kind, 'solid');
    await submit(page, args);
    await assertNotRun(page, why, describeSet(args).slice(0, 80));
  }
  await page.context().close();
});

test('the view is drawn, and turns by dragging and by the keyboard', async () => {
  // A surface lit by its angle (0x100A): the tool's own colour 10 is a fixed
  // surface, drawn unlit in one flat colour, which shows little of turning.
  // And a negative radius, whose polygons face inward, so that culling
  // changes what is seen: a sphere that faces outward looks the same culled.
  const page = await openPage(`?${new URLSearchParams({ radius: '-300', color: String(0x100a) })}`);
  const first = await canvasView(page);
  assert.ok(first.colours > 20, `the canvas holds ${first.colours} colours`);
  const box = await page.locator('#view').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 150, box.y + box.height / 2 + 40, { steps: 8 });
  await page.mouse.up();
  const dragged = await canvasView(page);
  assert.notEqual(dragged.hash, first.hash, 'dragging did not turn the object');
  await page.focus('#view');
  await page.keyboard.press('Shift+ArrowLeft');
  const turned = await canvasView(page);
  assert.notEqual(turned.hash, dragged.hash, 'Shift and an arrow key did not turn the object');
  for (const option of ['#wireframe', '#plain', '#sides', '#cull']) {
    const before = await canvasView(page);
    await page.check(option);
    const afterChange = await canvasView(page);
    assert.notEqual(afterChange.hash, before.hash, `${option} changed nothing`);
  }
  await page.context().close();
});

test('the address keeps the arguments, both ways, and gives the tool exactly what it says', async () => {
  // The tool gets the address's values, line breaks included, which the
  // fields cannot show; they stay in the address.
  for (const args of [
    ['a&b #1.plg', 'k\u00fcgel', '-250', '12', '9', '-3'],
    ['ball.plg', 'a\nb', '300', '30', '15', '10'],
    ['no/a\r\nb', 'ball', '300\n', '30', '15', '10'],
  ]) {
    const what = describeSet(args);
    const page = await openPage(`?${new URLSearchParams(fields.map((name, i) => [name, args[i]]))}`);
    const want = await runIn(freshFolder('page', 'native'), native, args);
    assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr }, what);
    if (want.status === 0) {
      assert.ok(sameFile((await download(page)).bytes, want.file), what);
    }
    const address = new URL(page.url()).searchParams;
    assert.deepEqual(fields.map((name) => address.get(name)), args, `${what}: the address`);
    for (const [i, name] of fields.entries()) {
      if (!/[\r\n]/.test(args[i])) {
        assert.equal(await page.inputValue(`#${name}`), args[i], `${what}: ${name}`);
      }
    }
    await page.context().close();
  }

  // A field that is edited gives its own value; the others keep the address's.
  const page = await openPage(`?${new URLSearchParams({ filename: 'a\nb.plg', objname: 'a\nb' })}`);
  await page.fill('#objname', 'ab');
  await page.click('#run');
  await waitForRuns(page, 2);
  const want = await runIn(freshFolder('page', 'native'), native, ['a\nb.plg', 'ab', '300', '30', '15', '10']);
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

test('without WebGL the page says so, and the results and the download stand', async () => {
  const plain = await launchChromium(chromium, { webgl: false });
  const context = await plain.newContext({ acceptDownloads: true });
  const page = await openWorkedExample(context);
  assert.match(
    await page.textContent('#view-problem'),
    /This browser cannot draw in 3D here\. Everything else on the page, the results and the\s+download, is complete\./,
  );
  assert.equal(await page.isVisible('#view-problem'), true);
  for (const control of ['#view', '#viewer .hint', '#viewer .options', '#wireframe']) {
    assert.equal(await page.isVisible(control), false, `${control} is shown without a view`);
  }
  await plain.close();
});

test('every state says what happened, in the view and beside the form', async () => {
  const page = await openPage();
  const cases = [
    [['ball.plg', 'ball', '300', '30', '15', '10'], null, { kind: 'solid', triangles: 840, edges: 0, points: 0 }],
    [['ball.plg', 'ball', '300', '4', '1', '7'], /^tolvaran: lat must be at least 2 \(got 1\)$/, { kind: null }],
    [['no/such/ball.plg', 'ball', '300', '30', '15', '10'], /^tolvaran: cannot create 'no\/such\/ball\.plg': No such file or directory$/, { kind: null }],
    [['ball.plg', 'ball', '300', '30', '0', '10'], /^lat or lng is 0: there is no object, and nothing was written to the file\.$/, { kind: null }],
    [['line.plg', 'line', '100', '1', '5', '7'], /repeats a vertex \(as with lng 1\).*drawn as its edges/, { kind: 'no-area', triangles: 0, edges: 5, points: 0 }],
    [['flat.plg', 'flat', '100', '2', '6', '7'], /plane z = 0 \(as with lng 2\).*drawn as its edges/, { kind: 'flat', triangles: 0, edges: 17, points: 0 }],
    [['dot.plg', 'dot', '0', '12', '12', '8'], /one point \(radius 0\)/, { kind: 'point', triangles: 0, edges: 0, points: 1 }],
  ];
  const meanings = {
    0: 'the object was written',
    1: 'the output file could not be created, written or closed',
    2: 'the arguments give no consistent object; nothing was written',
    3: 'lat or lng is 0: there is no object, and nothing was written to the file',
  };
  for (const [args, note, view] of cases) {
    await submit(page, args);
    const what = describeSet(args);
    const want = await runIn(freshFolder('page', 'native'), native, args);
    assert.equal(await page.textContent('#meaning'), meanings[want.status], what);
    const summary = await page.textContent('#summary');
    assert.ok(summary.includes(`Exit status ${want.status}: ${meanings[want.status]}.`), `${what}: ${summary}`);
    assert.ok(summary.includes(want.stderr.split('\n')[0]), `${what}: the summary lacks the message`);
    if (note === null) {
      assert.equal(await page.isVisible('#view-note'), false, `${what}: a note over a solid object`);
    } else {
      assert.equal(await page.isVisible('#view-note'), true, what);
      assert.match(await page.textContent('#view-note'), note, what);
      assert.ok(await apart(page, '#view-note', '#view'), `${what}: the note covers the drawing`);
    }
    const seen = await drawn(page);
    for (const [key, value] of Object.entries(view)) {
      assert.equal(seen[key], value, `${what}: ${key}`);
    }
    const picture = await canvasView(page);
    assert.equal(picture.count > 0, view.kind !== null, `${what}: ${picture.count} pixels drawn`);
    if (want.status === 0) {
      // The first lines of the file, as the tool wrote them.
      const lines = want.file.toString('utf8').split('\r\n').slice(0, 14);
      assert.equal(await page.textContent('#head'), `${lines.join('\n')}\n…`, what);
    }
  }
  await page.context().close();
});

test('the view draws the object itself: where, how large, every edge, and nothing stale', async () => {
  const page = await openPage();
  const home = await canvasView(page);
  assert.ok(Math.abs(home.x) < 0.02 && Math.abs(home.y) < 0.02, `the ball is off centre: ${JSON.stringify(home)}`);
  assert.ok(home.radius > 0.95 * homeRadius && home.radius < 1.01 * homeRadius, `the ball's radius: ${home.radius}, not about ${homeRadius}`);
  // The polygons' edges, each once: V + F - 2 for a closed surface.
  await page.check('#wireframe');
  assert.deepEqual(await drawn(page), { kind: 'solid', triangles: 840, edges: 422 + 450 - 2, points: 0 });
  await page.uncheck('#wireframe');

  // A refusal clears the object; a much larger one is seen from its home.
  await submit(page, ['ball.plg', 'ball', '300', '4', '1', '7']);
  assert.equal((await canvasView(page)).count, 0, 'a refusal left the last object drawn');
  await submit(page, ['big.plg', 'big', '16000', '181', '181', '5']);
  const big = await canvasView(page);
  assert.ok(big.radius > 0.95 * homeRadius && big.radius < 1.01 * homeRadius, `the big ball's radius: ${big.radius}`);
  assert.deepEqual(await drawn(page), { kind: 'solid', triangles: 2 * 181 + 2 * 179 * 181, edges: 0, points: 0 });

  // Shapes drawn as their edges alone are framed as a solid is: a flat one
  // in the plane z = 0, and one whose every vertex lies on its axis.
  for (const [args, kind] of [
    [['flat.plg', 'flat', '100', '2', '6', '7'], 'flat'],
    [['axis.plg', 'axis', '1', '3', '10', '7'], 'flat'],
  ]) {
    await submit(page, args);
    const what = describeSet(args);
    assert.equal((await drawn(page)).kind, kind, what);
    const { count, x, y, box } = await canvasView(page);
    assert.ok(count > 0, `${what}: nothing drawn`);
    assert.ok(Math.abs(x) < 0.1 && Math.abs(y) < 0.1, `${what}: off centre by ${x}, ${y}`);
    assert.ok(box.left > 0.01 && box.right < 0.99 && box.top > 0.01 && box.bottom < 0.99, `${what}: cut by the canvas's edge: ${JSON.stringify(box)}`);
    assert.ok(box.bottom - box.top > 0.5, `${what}: ${box.bottom - box.top} of the view's height`);
  }
  await page.context().close();
});

test('the keys zoom and reset the view, and the camera stays between runs of one size only', async () => {
  const page = await openPage();
  const home = await canvasView(page);
  const homePicture = await canvasView(page);
  await page.focus('#view');
  await page.keyboard.press('+');
  const nearer = await canvasView(page);
  // One step of + brings the camera 1.25 times nearer: the silhouette grows
  // by about that.
  const step = nearer.radius / home.radius;
  assert.ok(step > 1.18 && step < 1.32, `+ zoomed by ${step}, not about 1.25`);
  // Each run after a step of +: one of the same size keeps the camera there,
  // any other size is seen from its home.
  for (const [args, kept] of [
    [['ball.plg', 'ball', '300', '24', '12', '3'], true],
    [['ball.plg', 'ball', '320', '30', '15', '3'], false],
    [['neg.plg', 'neg', '-320', '30', '15', '3'], false],
    [['neg.plg', 'neg', '-500', '30', '15', '3'], false],
    [['neg.plg', 'neg', '-500', '20', '10', '3'], true],
    [['ball.plg', 'ball', '300', '30', '15', '10'], false],
  ]) {
    const what = describeSet(args);
    await page.focus('#view');
    await page.keyboard.press('+');
    await submit(page, args);
    const seen = await canvasView(page);
    if (kept) {
      assert.ok(seen.radius > homeRadius * 1.15, `${what}: a run of the same size moved the camera back: ${seen.radius}`);
    } else {
      assert.ok(seen.radius > 0.95 * homeRadius && seen.radius < 1.01 * homeRadius, `${what}: not seen from its home: ${seen.radius}`);
      assert.ok(Math.abs(seen.x) < 0.02 && Math.abs(seen.y) < 0.02, `${what}: off centre: ${seen.x}, ${seen.y}`);
    }
  }
  await page.focus('#view');
  await page.keyboard.press('-');
  await page.keyboard.press('-');
  assert.ok((await canvasView(page)).radius < home.radius * 0.9, '- did not zoom out');
  await page.keyboard.press('Shift+ArrowLeft');
  await page.keyboard.press('0');
  assert.equal((await canvasView(page)).hash, homePicture.hash, '0 did not put the view back');
  // Zooming out stops while the object still spans a readable part of the
  // view, by the keys and by the wheel alike.
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('-');
  }
  const far = await canvasView(page);
  assert.ok(far.radius > home.radius / 5 && Math.abs(far.x) < 0.02, `40 presses of - left ${JSON.stringify(far)}`);
  await page.keyboard.press('0');
  const box = await page.locator('#view').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let i = 0; i < 20; i++) {
    await page.mouse.wheel(0, 400);
  }
  const wheeled = await canvasView(page);
  assert.ok(wheeled.radius > home.radius / 5, `the wheel left ${JSON.stringify(wheeled)}`);
  await page.context().close();
});

test('the options are kept in the address and survive a reload', async () => {
  const page = await openPage();
  await page.check('#wireframe');
  await page.check('#sides');
  const address = new URL(page.url()).searchParams;
  assert.equal(address.get('edges'), '1');
  assert.equal(address.get('sides'), '1');
  assert.equal(address.get('cull'), null);
  await page.reload();
  await waitForRuns(page, 1);
  assert.equal(await page.isChecked('#wireframe'), true);
  assert.equal(await page.isChecked('#sides'), true);
  assert.equal(await page.isChecked('#cull'), false);
  assert.equal(await page.isVisible('#legend'), true);
  assert.deepEqual(await drawn(page), { kind: 'solid', triangles: 840, edges: 870, points: 0 });
  await page.context().close();
});

// Where the element `selector` is on the screen: its top and bottom, and
// the screen's height.
function onScreen(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, height: innerHeight };
  }, selector);
}

test('the heading is on screen after the page\'s own run, and the status and the message after the user\'s', async () => {
  // On a phone held upright and on its side the summary lies below the
  // screen until the page scrolls to it.
  for (const [viewport, below] of [
    [{ width: 390, height: 844 }, false],
    [{ width: 844, height: 390 }, true],
    [{ width: 1280, height: 900 }, false],
  ]) {
    const what = `at ${viewport.width}x${viewport.height}`;
    const page = await openPage('', viewport);
    const heading = await onScreen(page, 'h1');
    assert.ok(heading.top >= 0 && heading.bottom <= heading.height, `${what} the heading is at ${JSON.stringify(heading)}`);
    await page.fill('#lat', '1');
    await page.evaluate(() => scrollTo(0, 0));
    const before = await onScreen(page, '#summary');
    assert.equal(before.bottom > before.height, below, `${what} the summary is at ${JSON.stringify(before)} before the run`);
    await page.keyboard.press('Enter');
    await waitForRuns(page, 2);
    const box = await onScreen(page, '#summary');
    // (to a pixel: scrolling to it stops at a whole one)
    assert.ok(box.top >= 0 && box.bottom <= box.height + 1, `${what} the summary is at ${JSON.stringify(box)}`);
    assert.match(await page.textContent('#summary'), /Exit status 2: .*\s*tolvaran: lat must be at least 2 \(got 1\)/);
    await page.context().close();
  }
});

test('long values never widen the page, and a run too long for an address says so', async () => {
  const long = `${'a'.repeat(300)}.plg`;
  const page = await openPage(`?filename=${long}`, { width: 320, height: 700 });
  assert.equal(await page.textContent('#status'), '1'); // the name is over 255 bytes
  await submit(page, [`${'b'.repeat(250)}.plg`, 'ball', '300', '30', '15', '10']);
  assert.equal(await page.textContent('#status'), '0');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px wider than a 320 px screen`);
  assert.equal(await page.isVisible('#share-note'), false);

  // A link of at most 8,000 bytes of path and query, which a default nginx
  // takes; one byte more and the arguments are left out.
  await page.check('#wireframe');
  const linkOf = (url) => new URL(url).pathname.length + new URL(url).search.length;
  await submit(page, ['ball.plg', 'x', '300', '30', '15', '10']);
  const unnamed = linkOf(page.url()) - 1;
  for (const [size, kept] of [[8000, true], [8001, false]]) {
    const name = 'x'.repeat(size - unnamed);
    await submit(page, ['ball.plg', name, '300', '30', '15', '10']);
    assert.equal(await page.textContent('#status'), '0');
    const address = new URL(page.url()).searchParams;
    assert.equal(address.get('objname') === (kept ? name : null), true, `a link of ${size} bytes`);
    assert.equal(linkOf(page.url()) <= 8000, true, `the link is ${linkOf(page.url())} bytes`);
    // What is shown is kept in either case.
    assert.equal(address.get('edges'), '1');
    assert.equal(await page.isVisible('#share-note'), !kept);
  }
  assert.match(await page.textContent('#share-note'), /cannot be shared as a link/);
  await submit(page, ['ball.plg', 'ball', '300', '30', '15', '10']);
  assert.equal(await page.isVisible('#share-note'), false);
  assert.equal(new URL(page.url()).searchParams.get('objname'), 'ball');
  await page.context().close();
});

test('once opened, the page opens and runs with the network gone', async () => {
  const context = await session.browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(`${session.site.url}index.html`);
  await waitForRuns(page, 1);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    }
  });
  await context.setOffline(true);
  await page.reload();
  await waitForRuns(page, 1);
  const want = readFileSync(new URL('../../tests/fixtures/ball.plg', import.meta.url));
  assert.equal(await page.textContent('#status'), '0');
  assert.ok(sameFile((await download(page)).bytes, want), 'the offline download differs');
  await context.close();
});

// Two releases of the site, in folders A and B of a fresh folder: A as
// built, B the same with one more line in its page and so another version,
// as a rebuild after a change gives it. The release a page shows is that
// line's, or A.
function twoReleases() {
  const root = freshFolder('page', 'releases');
  const [a, b] = [join(root, 'A'), join(root, 'B')];
  cpSync(required('TOLVARAN_SITE'), a, { recursive: true });
  cpSync(a, b, { recursive: true });
  const index = join(b, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('<head>', '<head>\n<meta name="release" content="B">'));
  const worker = join(b, 'sw.js');
  const text = readFileSync(worker, 'utf8');
  const version = /const version\s*=\s*"([0-9a-f]+)"/.exec(text);
  assert.ok(version, 'sw.js holds no version');
  writeFileSync(worker, text.replace(version[0], version[0].replace(version[1], `${version[1]}b`)));
  return { a, b };
}

const releaseOf = (page) => page.evaluate(() => document.querySelector('meta[name="release"]')?.content ?? 'A');

// Until the page's service worker has the page in its hands.
function controlled(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    }
  });
}

test('a returning visitor has a new release within three visits, though the server says max-age=600', async () => {
  const { a, b } = twoReleases();
  const served = freshFolder('page', 'served');
  cpSync(a, served, { recursive: true });
  const server = await serve(served, { headers: { 'cache-control': 'max-age=600' } });
  const context = await session.browser.newContext();
  // Each page notes when a new service worker takes it over.
  await context.addInitScript(() => {
    navigator.serviceWorker?.addEventListener('controllerchange', () => {
      self.tolvaranNewWorker = true;
    });
  });
  try {
    const page = await context.newPage();
    watch(page, server);
    await page.goto(`${server.url}index.html`);
    await waitForRuns(page, 1);
    await controlled(page);
    cpSync(b, served, { recursive: true });
    const seen = [];
    for (let visit = 0; visit < 3; visit++) {
      await page.goto(`${server.url}index.html`);
      await waitForRuns(page, 1);
      seen.push(await releaseOf(page));
      if (seen.at(-1) === 'B') {
        break;
      }
      // The time between two visits: until the release this visit found, if
      // any, has taken over.
      await page.waitForFunction(() => self.tolvaranNewWorker === true, null, { timeout: 15000 }).catch(() => {});
    }
    console.log(`the visits after a new release showed ${seen.join(', ')}`);
    assert.equal(seen.at(-1), 'B', `the visits showed ${seen.join(', ')}`);
    assert.equal(await page.textContent('#status'), '0');
  } finally {
    await context.close();
    await server.close();
  }
});

test('two copies of the site on one origin each open offline', async () => {
  const { a, b } = twoReleases();
  const root = freshFolder('page', 'copies');
  cpSync(a, join(root, 'a'), { recursive: true });
  cpSync(b, join(root, 'b'), { recursive: true });
  const server = await serve(root);
  const context = await session.browser.newContext();
  try {
    const page = await context.newPage();
    watch(page, server);
    for (const copy of ['a', 'b']) {
      await page.goto(`${server.url}${copy}/`);
      await waitForRuns(page, 1);
      await controlled(page);
    }
    await context.setOffline(true);
    for (const [copy, release] of [['a', 'A'], ['b', 'B']]) {
      await page.goto(`${server.url}${copy}/`);
      await waitForRuns(page, 1);
      assert.equal(await releaseOf(page), release, copy);
      assert.equal(await page.textContent('#status'), '0', copy);
    }
  } finally {
    await context.close();
    await server.close();
  }
});

test('where no worker can start, the page runs the tool itself', async () => {
  const context = await session.browser.newContext({ acceptDownloads: true });
  await context.addInitScript(() => {
    self.Worker = undefined;
  });
  // view.js slow to come, as on a slow machine: the run in the page is over
  // first, and the view must still be made once the script is there.
  await context.route('**/view.js', async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await route.continue();
  });
  const page = await openWorkedExample(context);
  assert.equal((await drawn(page)).kind, 'solid', await page.textContent('#view-detail'));
  await context.close();
});

test('axe-core finds no violation, on a phone and a desktop, on a run and on a refusal', async () => {
  const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 900 }]) {
    // axe is injected as a script of the test's, which the page's policy
    // would refuse.
    const context = await session.browser.newContext({ viewport, bypassCSP: true });
    const page = await context.newPage();
    await page.goto(`${session.site.url}index.html`);
    await waitForRuns(page, 1);
    await page.addScriptTag({ path: axe });
    for (const lat of ['15', '1']) {
      await submit(page, ['ball.plg', 'ball', '300', '30', lat, '10']);
      const violations = await page.evaluate(async () =>
        (await self.axe.run(document)).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`),
      );
      assert.deepEqual(violations, [], `at ${viewport.width} px, lat ${lat}`);
    }
    await context.close();
  }
});


test('the view shows an object as the format\'s viewers do: unmirrored, each face in its colour, their side in front', async () => {
  const view = await openViewPage();
  const box = fixtureText('box.plg');
  const object = readPlg(Buffer.from(box));
  // Seen from its home and from three other sides: every face where a PLG
  // viewer with that camera shows it, in its fixed colour, unlit. Drawn
  // mirrored, other faces would be there.
  const checked = new Set();
  for (const direction of [null, [-1.1, -1.3, 1], [1, 1.1, -1.4], [-0.8, 0.9, -1.2]]) {
    const viewer = formatViewer(await view.show([box], {}, direction));
    const faces = facesSeen(object, viewer.eye);
    const seen = await view.pixelsAt(faces.map(({ centre }) => viewer.project(centre)));
    for (const [i, { face, colour }] of faces.entries()) {
      assert.ok(near(seen[i], colour), `from ${direction ?? 'home'}, the ${face} face shows ${seen[i]}, not ${colour}`);
      checked.add(face);
    }
    // Culling the sides the format's viewers leave out changes nothing seen.
    await view.show([box], { cull: true }, direction);
    assert.deepEqual(await view.pixelsAt(faces.map(({ centre }) => viewer.project(centre))), seen, `culled, from ${direction ?? 'home'}`);
  }
  assert.equal(checked.size, boxFaces.length, `only these faces were seen: ${[...checked].join(' ')}`);

  // The same box with its -z face reversed, from home, where that face is
  // in front: culled, it is gone and nothing behind it faces the camera; not
  // culled it shows its colour; with the sides shown, its back, while the
  // other faces show their front.
  const reversed = box.replace('0x09C0 4 0 1 2 3', '0x09C0 4 3 2 1 0');
  assert.notEqual(reversed, box);
  const viewer = formatViewer(await view.show([reversed], { cull: true }));
  const faces = facesSeen(object, viewer.eye);
  assert.ok(faces.some(({ face }) => face === '-z') && faces.length > 1, `from home: ${faces.map(({ face }) => face)}`);
  const points = faces.map(({ centre }) => viewer.project(centre));
  const at = (pixels, face) => pixels[faces.findIndex((f) => f.face === face)];
  assert.ok(near(at(await view.pixelsAt(points), '-z'), background), 'the reversed face is drawn, culled');
  await view.show([reversed]);
  assert.ok(near(at(await view.pixelsAt(points), '-z'), faces.find((f) => f.face === '-z').colour), 'the reversed face is not drawn');
  await view.show([reversed], { sides: true });
  const sides = await view.pixelsAt(points);
  const [front, back] = [([r, , b]) => r > b + 60, ([r, , b]) => b > r + 60];
  assert.ok(back(at(sides, '-z')), `the reversed face shows ${at(sides, '-z')}, not the back's colour`);
  for (const { face } of faces.filter((f) => f.face !== '-z')) {
    assert.ok(front(at(sides, face)), `the ${face} face shows ${at(sides, face)}, not the front's colour`);
  }
  await view.close();
});


test('the tool\'s sphere faces outward: its front seen from outside, whole when culled', async () => {
  const page = await openPage('?sides=1');
  const [r, , b] = await centrePixel(page);
  assert.ok(r > b + 60, `from outside, the usage example shows red ${r} and blue ${b}, not the front's colour`);
  // A negative radius turns its polygons inward.
  await submit(page, ['neg.plg', 'neg', '-300', '30', '15', '10']);
  const [nr, , nb] = await centrePixel(page);
  assert.ok(nb > nr + 60, `from outside, a negative radius shows red ${nr} and blue ${nb}, not the back's colour`);
  await page.uncheck('#sides');
  for (const args of [['ball.plg', 'ball', '300', '30', '15', '10'], ['cap.plg', 'cap', '100', '4', '3', '7']]) {
    await submit(page, args);
    await page.uncheck('#cull');
    const whole = await canvasView(page);
    await page.check('#cull');
    const culled = await canvasView(page);
    assert.equal(culled.hash, whole.hash, `${describeSet(args)}: culling changed what is seen`);
    assert.ok(culled.count > 0);
  }
  await page.context().close();
});


test('the legend lists the surface value in hex and decimal, its kind, hue, brightness or shade and polygons', async () => {
  const page = await openPage();
  assert.deepEqual(await legendRows(page), [['0x000A', '10', 'fixed', '0 grey', 'brightness 10', '450']]);
  assert.equal(await page.textContent('#surfaces-caption'), 'The surface values of the 450 polygons');
  const mapped = 'mapped: an entry of a surface map, no colour of its own';
  for (const [color, row] of [
    ['4546', ['0x11C2', '4546', 'lit by angle (cosine)', '1 red', 'shade 194', '12']],
    ['10880', ['0x2A80', '10880', 'metallic', '10 azure', 'shade 128', '12']],
    ['13184', ['0x3380', '13184', 'glass', '3 amber', 'shade 128', '12']],
    ['16645', ['0x4105', '16645', 'fixed; reserved bit set', '1 red', 'brightness 5', '12']],
    ['-32768', ['0x8000', '32768 (-32768)', mapped, '-', '-', '12']],
    ['-1', ['0xFFFF', '65535 (-1)', `${mapped}; reserved bit set`, '-', '-', '12']],
  ]) {
    await submit(page, ['cap.plg', 'cap', '100', '4', '3', color]);
    assert.deepEqual(await legendRows(page), [row], color);
    assert.equal(await page.isVisible('#surfaces-box'), true, color);
  }
  await submit(page, ['cap.plg', 'cap', '100', '4', '1', '7']);
  assert.equal(await page.isVisible('#surfaces-box'), false, 'a legend after a refusal');
  assert.deepEqual(await legendRows(page), []);
  await page.context().close();
});

// The usage example's exports must enclose at most the sphere's volume, and
// not much less.
const ballVolume = (4 / 3) * Math.PI * 300 ** 3;

test('the exports read back unmirrored and outward, and their script is read only when one is asked for', async () => {
  const page = await openPage();
  const exportScript = () => page.evaluate(() => performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/export.js')).length);
  assert.equal(await exportScript(), 0, 'export.js was read before an export');
  const ball = readPlg(readFileSync(new URL('../../tests/fixtures/ball.plg', import.meta.url)));
  for (const format of ['glb', 'obj', 'stl']) {
    const [file] = await Promise.all([page.waitForEvent('download'), page.click(`#export-${format}`)]);
    assert.equal(file.suggestedFilename(), `ball.${format}`);
    const bytes = readFileSync(await file.path());
    await assertExported(format, bytes, [ball], { volumes: [[0.9 * ballVolume, ballVolume]], convex: true, what: `ball.${format}` });
    assert.match(await page.textContent('#export-note'), new RegExp(`^ball\\.${format}: ${bytes.length} bytes\\.$`));
  }
  assert.equal(await exportScript(), 1);
  // The file's name without a .plg of any case; a name without one, whole.
  for (const [filename, name] of [['Kugel.PLG', 'Kugel.obj'], ['kugel', 'kugel.obj'], ['.plg', 'cap.obj']]) {
    await submit(page, [filename, 'cap', '100', '4', '3', '7']);
    const [file] = await Promise.all([page.waitForEvent('download'), page.click('#export-obj')]);
    assert.equal(file.suggestedFilename(), name, filename);
  }
  await submit(page, ['cap.plg', 'cap', '100', '4', '1', '7']);
  assert.equal(await page.isVisible('#exports'), false, 'exports offered after a refusal');
  await page.context().close();

  // Objects the tool does not write, handed to the exporter: the box with
  // real coordinates and faces of five vertices, alone and with a second
  // object.
  const view = await openViewPage();
  const [box, wedge] = ['box.plg', 'wedge.plg'].map(fixtureText);
  const boxVolume = 6 - (0.5 * 0.75 * 1.5) / 6;
  const exact = (v) => [v * (1 - 1e-6), v * (1 + 1e-6)];
  for (const [texts, volumes] of [[[box], [exact(boxVolume)]], [[box, wedge], [exact(boxVolume), exact(1 / 6)]]]) {
    const objects = texts.map((text) => readPlg(Buffer.from(text)));
    for (const format of ['glb', 'obj', 'stl']) {
      const bytes = await view.page.evaluate(
        async ([t, f]) => Array.from((await self.TolvaranExports.exportObjects(await self.objectsOf(t), f)).bytes),
        [texts, format],
      );
      const what = `${objects.map((o) => o.name).join(' and ')} as ${format}`;
      await assertExported(format, Uint8Array.from(bytes), objects, { volumes, convex: true, what });
      if (format === 'glb' && objects.length === 2) {
        // A material for each surface value, of its kind: fixed ones unlit.
        const materials = (await readExport(format, Uint8Array.from(bytes))).meshes.map((mesh) => mesh.materials);
        const unlit = (name) => ({ name, type: 'MeshBasicMaterial', transparent: false, metalness: undefined });
        const lit = (name, metalness, transparent = false) => ({ name, type: 'MeshStandardMaterial', transparent, metalness });
        assert.deepEqual(materials, [
          ['surface 0x00FF', 'surface 0x01C0', 'surface 0x04C0', 'surface 0x06C0', 'surface 0x09C0', 'surface 0x0BC0', 'surface 0x0EC0'].map(unlit),
          [lit('surface 0x10C0', 0), lit('surface 0x2AC0', 0.7), lit('surface 0x33C0', 0, true)],
        ]);
      }
    }
  }
  await view.close();
});

nothingWentWrong();
