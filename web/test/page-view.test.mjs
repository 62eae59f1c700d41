// The view in chromium: drawn and turned, framed and zoomed, reset, seen as
// the format's viewers see an object, the tool's sphere facing outward, the
// legend of surface values, the exports read back, and the page without
// WebGL.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { chromium } from 'playwright-core';
import { readPlg } from './plg-reader.mjs';
import { exportFormats } from '../site/lib/formats.js';
import { background } from '../site/lib/surface.js';
import { describeSet, launchChromium } from './common.mjs';
import { assertExported, assertNativeExport, nativeExport, readExport } from './exports.mjs';
import { openPicturedPage, sectionsIn, sectionsOf } from './picture.mjs';
import {
  boxFaces, canvasView, centrePixel, drawn, exportButtons, facesSeen, fixtureText, formatViewer, homeRadius, legendRows, near, openPage,
  openViewPage, openWorkedExample, session, submit, useBrowser,
} from './page-helpers.mjs';

const nothingWentWrong = useBrowser();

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

// The view draws in a worker where the browser can (chromium here); where
// that worker cannot start, the page draws on a new canvas of its own, in
// the old one's place (the handed-over one is the worker's for good).
test('where the drawing worker cannot start, the page draws the view itself', async () => {
  for (const [what, blocked] of [['the worker', false], ['the page itself', true]]) {
    const context = await session.browser.newContext({ viewport: { width: 1280, height: 1000 } });
    await context.addInitScript(() => {
      self.tolvaranKeepDrawing = true;
    });
    if (blocked) {
      await context.route('**/draw-worker.js', (route) => route.abort());
    }
    const page = await context.newPage();
    await page.goto(`${session.site.url}index.html`);
    await page.waitForFunction(() => Number(document.getElementById('result').dataset.runs ?? 0) >= 1, null, { timeout: 30000 });
    const inWorker = await page.evaluate(() => document.getElementById('view').dataset.drawing !== undefined);
    assert.equal(inWorker, !blocked, `${what}: drawn in a worker`);
    assert.equal(await page.isVisible('#view-problem'), false, `${what}: the view's problem is shown`);
    assert.deepEqual(await drawn(page), { kind: 'solid', triangles: 840, edges: 0, points: 0 }, what);
    assert.ok((await canvasView(page)).count > 0, `${what}: nothing on the canvas`);
    await context.close();
  }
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
    // Drawn in one shape with another small object (the wedge, beside it),
    // before it and after it, the box's faces are where and as they were.
    for (const texts of [[fixtureText('wedge.plg'), box], [box, fixtureText('wedge.plg')]]) {
      const after = formatViewer(await view.show(texts, {}, direction));
      const withWedge = await view.pixelsAt(faces.map(({ centre }) => after.project(centre)));
      for (const [i, { face, colour }] of faces.entries()) {
        const where = `from ${direction ?? 'home'}, with the wedge ${texts[0] === box ? 'after' : 'before'} it`;
        assert.ok(near(withWedge[i], colour), `${where}, the ${face} face shows ${withWedge[i]}, not ${colour}`);
      }
    }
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
  // Unlit, as a PLG viewer draws fixed colours: the shape light shades the
  // rim's back polygons apart from the front ones they meet there.
  await page.check('#unlit');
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

test('each export button writes its format, read back unmirrored and outward, and says how it faces', async () => {
  const page = await openPage();
  const ballFile = readFileSync(new URL('../../tests/fixtures/ball.plg', import.meta.url));
  const ball = readPlg(ballFile);
  assert.equal(await page.textContent('#exports-facing'), "The object for today's 3D tools, not mirrored, facing outward, as the file does:");
  for (const format of await exportButtons(page)) {
    const [file] = await Promise.all([
      page.waitForEvent('download', { timeout: 10000 }).catch(() => assert.fail(`the button ${format} gave no download`)),
      page.click(`#export-${format}`),
    ]);
    assert.equal(file.suggestedFilename(), `ball.${format}`);
    const bytes = readFileSync(await file.path());
    await assertExported(format, bytes, [ball], { volumes: [[0.9 * ballVolume, ballVolume]], convex: true, what: `ball.${format}` });
    assertNativeExport(bytes, ballFile, 'ball', format, `ball.${format}`);
    const note = await page.textContent('#export-note');
    const beside = format === 'obj' ? ' Its colours are in ball.mtl, which it names: Download ball.mtl.' : '';
    assert.equal(note, `ball.${format}: ${bytes.length} bytes, facing outward, as the file does.${beside}`);
    if (format === 'obj') {
      // The OBJ's MTL, offered beside it, is the converter's too.
      const [mtl] = await Promise.all([page.waitForEvent('download'), page.click('#export-note a')]);
      assert.equal(mtl.suggestedFilename(), 'ball.mtl');
      assert.ok(readFileSync(await mtl.path()).equals(nativeExport(ballFile, 'ball', 'obj').beside['ball.mtl']), "the page's ball.mtl is not tolvaran-convert's");
    }
  }
  // The file's name without a .plg of any case; a name without one, whole.
  for (const [filename, name] of [['Kugel.PLG', 'Kugel.obj'], ['kugel', 'kugel.obj'], ['.plg', 'cap.obj']]) {
    await submit(page, [filename, 'cap', '100', '4', '3', '7']);
    const [file] = await Promise.all([page.waitForEvent('download'), page.click('#export-obj')]);
    assert.equal(file.suggestedFilename(), name, filename);
  }
  await submit(page, ['cap.plg', 'cap', '100', '4', '1', '7']);
  assert.equal(await page.isVisible('#exports'), false, 'exports offered after a refusal');
  await page.context().close();

  // Objects the tool does not write, handed to the converter as the page
  // hands it an opened file: the box with real coordinates and faces of
  // five vertices, alone and with a second object.
  const view = await openViewPage();
  const [box, wedge] = ['box.plg', 'wedge.plg'].map(fixtureText);
  const boxVolume = 6 - (0.5 * 0.75 * 1.5) / 6;
  const exact = (v) => [v * (1 - 1e-6), v * (1 + 1e-6)];
  for (const [texts, volumes] of [[[box], [exact(boxVolume)]], [[box, wedge], [exact(boxVolume), exact(1 / 6)]]]) {
    const objects = texts.map((text) => readPlg(Buffer.from(text)));
    for (const { format } of exportFormats) {
      const text = texts.join('');
      const bytes = await view.page.evaluate(
        async ([t, f]) => Array.from((await self.tolvaranConvert({ source: { text: t }, stem: 'view', to: f })).bytes),
        [text, format],
      );
      const what = `${objects.map((o) => o.name).join(' and ')} as ${format}`;
      await assertExported(format, Uint8Array.from(bytes), objects, { volumes, convex: true, what });
      assertNativeExport(Uint8Array.from(bytes), text, 'view', format, what);
      if (format === 'glb' && objects.length === 2) {
        // A material for each surface value, named after it, in the order
        // the polygons first use them.
        const materials = (await readExport(format, Uint8Array.from(bytes))).meshes.map((mesh) => mesh.materials.map(({ name }) => name));
        assert.deepEqual(materials, [
          ['plg_0x09C0', 'plg_0x0EC0', 'plg_0x0BC0', 'plg_0x01C0', 'plg_0x04C0', 'plg_0x06C0', 'plg_0x00FF'],
          ['plg_0x10C0', 'plg_0x2AC0', 'plg_0x33C0'],
        ]);
      }
    }
  }
  await view.close();
});

// README's picture is made from the page (screenshot.mjs) and names what
// it shows: the page must still show just that.
test("README's picture, docs/web.png, shows the page's sections and controls as they are", async () => {
  const pictured = sectionsIn(readFileSync(new URL('../../docs/web.png', import.meta.url)));
  assert.notEqual(pictured, null, 'docs/web.png names no sections: make it with node web/screenshot.mjs');
  const page = await openPicturedPage(session.browser, session.site.url);
  const shown = await sectionsOf(page);
  await page.context().close();
  assert.deepEqual(shown, pictured, 'the page has changed since docs/web.png was made: make it again with node web/screenshot.mjs');
});

nothingWentWrong();
