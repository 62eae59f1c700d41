// Opening OBJ, STL, PLY, glTF and GLB files in the page, in chromium: each
// chosen with the picker and dropped, converted to PLG by the converter's
// module in the page's worker, its report and its PLG download the native
// tolvaran-convert's byte for byte, then checked and drawn as a PLG file
// is; the form's options reaching the converter; a .gltf with the file
// beside it; files the converter refuses, in its words with the file's name
// isolated; pasted text of another format.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { test } from 'node:test';
import { convertedCases, fixture, fixtures, nativeConvert, nativeRun, offeredPlg, refusedCases, stemOf } from './converting.mjs';
import { assertNativeExport } from './exports.mjs';
import { drawn, native, openPage, submit, useBrowser } from './page-helpers.mjs';
import { freshFolder, runIn } from './common.mjs';

const nothingWentWrong = useBrowser();

const opened = (page) => page.evaluate(() => Number(document.getElementById('opening').dataset.opened ?? 0));
async function waitForOpened(page, count) {
  await page.waitForFunction((n) => Number(document.getElementById('opening').dataset.opened ?? 0) >= n, count, { timeout: 30000 });
}

// Each way of opening files: the picker, and a drop onto the page.
const ways = {
  picker: (page, files) => page.setInputFiles('#open-files', files.map(({ name, bytes }) => ({ name, mimeType: 'application/octet-stream', buffer: bytes }))),
  drop: (page, files) =>
    page.evaluate((given) => {
      const data = new DataTransfer();
      for (const { name, base64 } of given) {
        data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      }
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, files.map(({ name, bytes }) => ({ name, base64: bytes.toString('base64') }))),
};

// Opens the fixtures `paths` together by `way`; `count` files are opened of
// them (the others are beside the first).
async function openFixtures(page, way, paths, count = 1) {
  const before = await opened(page);
  await ways[way](page, paths.map((path) => ({ name: basename(path), bytes: fixture(path) })));
  await waitForOpened(page, before + count);
}

// What the page shows of the file chosen, and of its conversion.
function shownReport(page) {
  return page.evaluate(() => ({
    verdict: document.getElementById('file-verdict').textContent,
    isolated: [...document.querySelectorAll('#file-verdict bdi')].map((bdi) => bdi.textContent),
    converted: !document.getElementById('file-converted').hidden,
    words: document.getElementById('converted-words').textContent,
    report: document.getElementById('converted-report').textContent,
    facing: document.getElementById('exports').hidden ? null : document.getElementById('exports-facing').textContent,
  }));
}

for (const way of Object.keys(ways)) {
  test(`each format opened by ${way === 'picker' ? 'the picker' : 'a drop'}: the converter's report and PLG, checked and drawn`, async () => {
    const page = await openPage();
    for (const [paths, facing] of convertedCases) {
      const name = basename(paths[0]);
      const want = nativeRun(paths);
      assert.equal(want.status, 0, `${name}: ${want.stderr}`);
      await openFixtures(page, way, paths);
      const got = await shownReport(page);
      const plg = `${stemOf(name)}.plg`;
      assert.match(got.verdict, new RegExp(`^${plg.replace('.', '\\.')} is sound PLG`), name);
      assert.equal(got.converted, true, `${name}: no conversion shown`);
      assert.equal(got.report, want.stderr.trimEnd(), `${name}: the converter's report`);
      assert.match(got.words, new RegExp(`to PLG by tolvaran-convert, as ${plg.replace('.', '\\.')} \\(${want.bytes.length} bytes\\):$`), name);
      const download = await offeredPlg(page);
      assert.equal(download.name, plg);
      assert.ok(download.bytes.equals(want.bytes), `${name}: the page's PLG is not tolvaran-convert's`);
      assert.notEqual((await drawn(page)).kind, null, `${name}: nothing drawn`);
      if (facing) {
        assert.ok(got.facing.includes(facing), `${name}: the exports' words: ${got.facing}`);
      }
    }
    // The files beside others were not opened on their own.
    const listed = await page.$$eval('#opened-files button', (buttons) => buttons.map((b) => b.textContent));
    assert.deepEqual(listed.map((text) => text.replace(/: sound(, with warnings)?$/, '')), convertedCases.map(([paths]) => basename(paths[0])));
    await page.context().close();
  });
}

test("an opened model's exports are the converter's for its PLG, and say how it faces", async () => {
  const page = await openPage();
  for (const [path, facing] of [['cube_inward.obj', 'inward'], ['cube_outward.obj', 'outward']]) {
    await openFixtures(page, 'picker', [path]);
    const plg = nativeRun([path]).bytes;
    const stem = stemOf(path);
    for (const format of ['glb', 'obj', 'ply']) {
      const [file] = await Promise.all([page.waitForEvent('download'), page.click(`#export-${format}`)]);
      assert.equal(file.suggestedFilename(), `${stem}.${format}`);
      const bytes = readFileSync(await file.path());
      assertNativeExport(bytes, plg, stem, format, `${path} as ${format}`);
      assert.ok((await page.textContent('#export-note')).startsWith(`${stem}.${format}: ${bytes.length} bytes, facing ${facing}, as the file does`), `${path} as ${format}: the note`);
    }
  }
  await page.context().close();
});

test("an export the converter leaves polygons out of says so, in the converter's words", async () => {
  const page = await openPage();
  const args = ['cap.plg', 'cap', '100', '1', '3', '7'];
  await submit(page, args);
  const tool = await runIn(freshFolder('converting', 'tool'), native, args);
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#export-glb')]);
  const bytes = readFileSync(await file.path());
  assertNativeExport(bytes, tool.file, 'cap', 'glb', 'cap.glb of lng 1');
  const note = await page.textContent('#export-note');
  assert.match(note, / tolvaran-convert says: cap: 4 vertices, 0 polygons, not closed, 3 polygons dropped\.$/);
  await page.context().close();
});

test("the form's options reach the converter: --fit and --decimals change the PLG and what is drawn, --surface its values", async () => {
  const page = await openPage();
  const plain = nativeRun(['cube_outward.obj']);
  for (const [fields, options, legend] of [
    [{ fit: '1', decimals: '2' }, ['--fit', '1', '--decimals', '2'], null],
    [{ scale: '3' }, ['--scale', '3'], null],
    [{ surface: '0x10C0' }, ['--surface', '0x10C0'], '0x10C0'],
  ]) {
    for (const name of ['fit', 'scale', 'decimals', 'surface']) {
      await page.fill(`#convert-${name}`, fields[name] ?? '');
    }
    await openFixtures(page, 'picker', ['cube_outward.obj']);
    const want = nativeRun(['cube_outward.obj'], options);
    assert.equal(want.status, 0, want.stderr);
    assert.ok(!want.bytes.equals(plain.bytes), `${options.join(' ')} changes nothing natively`);
    const download = await offeredPlg(page);
    assert.ok(download.bytes.equals(want.bytes), `${options.join(' ')}: the page's PLG is not tolvaran-convert's`);
    if (legend) {
      assert.equal(await page.textContent('#surfaces tbody tr:first-child .hex'), legend);
    }
  }
  // A field that holds no number is named, and nothing is converted.
  await page.fill('#convert-surface', '');
  await page.fill('#convert-fit', 'big');
  await openFixtures(page, 'picker', ['cube_outward.obj']);
  assert.equal((await shownReport(page)).verdict, "The page could not check cube_outward.obj: --fit needs a number, not 'big'");
  await page.context().close();
});

test("files the converter refuses are named in its words, isolated, and nothing is drawn or offered", async () => {
  const page = await openPage();
  for (const [paths, format] of refusedCases) {
    const name = basename(paths[0]);
    const want = nativeRun(paths);
    assert.equal(want.status, 1, `${name}: ${want.stderr}`);
    await openFixtures(page, 'drop', paths);
    const got = await shownReport(page);
    const message = want.stderr.split('\n')[0].replace(/^tolvaran-convert: /, '');
    assert.equal(got.verdict, `${name} could not be converted from ${format} to PLG: ${message}`);
    assert.equal(got.isolated[0], name, `${name}: the file's name is not isolated`);
    assert.equal(got.converted, false, name);
    assert.equal(got.facing, null, `${name}: exports offered`);
    assert.equal(await page.isVisible('#view-note'), true, `${name}: the view's note`);
    if (name === 'side.gltf') {
      // Opened without the file beside it: that file is named.
      assert.match(got.verdict, /side-buffer\.bin/);
    }
  }
  const listed = await page.$$eval('#opened-files button', (buttons) => buttons.map((b) => b.textContent));
  assert.ok(listed.every((text) => text.endsWith(': not converted')), listed.join(', '));
  await page.context().close();
});

test('pasted OBJ, ASCII STL and PLY text is converted as a file of its format is', async () => {
  const page = await openPage();
  for (const [path, extension] of [['cube_outward.obj', 'obj'], ['cube_ascii.stl', 'stl'], ['cube_ascii.ply', 'ply']]) {
    const before = await opened(page);
    await page.fill('#paste-text', fixture(path).toString('utf8'));
    await page.click('#open-pasted');
    await waitForOpened(page, before + 1);
    const got = await shownReport(page);
    const name = `pasted ${before + 1}.${extension}`;
    assert.match(got.verdict, new RegExp(`^pasted ${before + 1}\\.plg is sound PLG`), name);
    // Converted as a file of that name is.
    const folder = freshFolder('converting', 'pasted');
    copyFileSync(new URL(path, fixtures), join(folder, name));
    const want = spawnSync(nativeConvert, [name, `pasted ${before + 1}.plg`], { cwd: folder });
    assert.ok((await offeredPlg(page)).bytes.equals(readFileSync(join(folder, `pasted ${before + 1}.plg`))), name);
    assert.equal(got.report, want.stderr.toString('utf8').trimEnd(), name);
  }
  await page.context().close();
});

nothingWentWrong();
