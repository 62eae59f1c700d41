// Opening PLG files in the page, in chromium: chosen, pasted and dropped
// files read and checked by the checker's module in the page's worker, each
// with the native checker's words (verdict, summary, every finding line),
// drawn one mesh per object, its findings linked to the view, its exports
// read back; files that are not PLG refused in the checker's words while
// the page goes on; the tool's own output named by its command.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { fields, freshFolder, required, runIn, sameFile } from './common.mjs';
import { assertExported, assertNativeExport } from './exports.mjs';
import { axeViolations, canvasView, centrePixel, drawn, exportButtons, fixtureText, native, near, openAxePage, openPage, session, submit, useBrowser, waitForRuns, watch } from './page-helpers.mjs';
import { readPlg } from './plg-reader.mjs';

const nothingWentWrong = useBrowser();
const nativeCheck = required('TOLVARAN_NATIVE_CHECK');

// The files opened, made here: the box of real coordinates and hex values,
// the same with its first face reversed, the box and the wedge in one file,
// a file the checker's own fixtures have with extra vertices, and files
// that are not PLG.
const box = fixtureText('box.plg');
const reversed = box.replace('0x09C0 4 0 1 2 3', '0x09C0 4 3 2 1 0');
assert.notEqual(reversed, box);
const files = {
  'box.plg': Buffer.from(box),
  'box-reversed.plg': Buffer.from(reversed),
  'two.plg': Buffer.from(box + fixtureText('wedge.plg')),
  'box-extra-vertices.plg': readFileSync(new URL('../../tests/fixtures/check/box-extra-vertices.plg', import.meta.url)),
  'empty.plg': Buffer.alloc(0),
  'utf16.plg': Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(box, 'utf16le')]),
  'picture.png': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52]),
};
const folder = freshFolder('opening', 'files');
for (const [name, bytes] of Object.entries(files)) {
  writeFileSync(join(folder, name), bytes);
}

// The native checker's reports of a file: its text lines and its JSON.
function nativeReport(name) {
  const run = (args) => {
    try {
      return execFileSync(nativeCheck, args, { cwd: folder, encoding: 'utf8' });
    } catch (error) {
      return error.stdout;
    }
  };
  const lines = run([name]).split('\n').slice(0, -1);
  return { lines, json: JSON.parse(run(['--json', name])).files[0] };
}

// Each file: the verdict the page gives first, and what the view holds.
const triangles = (text) => readPlg(Buffer.from(text)).sizes.reduce((sum, size) => sum + size - 2, 0);
const cases = [
  ['box.plg', /^box\.plg is sound PLG\.$/, { kind: 'solid', triangles: triangles(box) }],
  ['box-reversed.plg', /^box-reversed\.plg is sound PLG, with 1 warning\.$/, { kind: 'solid', triangles: triangles(box) }],
  ['two.plg', /^two\.plg is sound PLG\.$/, { kind: 'solid', triangles: triangles(box) + triangles(fixtureText('wedge.plg')) }],
  ['box-extra-vertices.plg', /^box-extra-vertices\.plg is sound PLG, with 3 warnings\.$/, { kind: 'solid', triangles: 12 }],
  ['empty.plg', /^empty\.plg is not readable as PLG \(1 error\): the file is empty\.$/, { kind: null }],
  ['utf16.plg', /^utf16\.plg is not readable as PLG \(1 error\): not text: looks like UTF-16 text/, { kind: null }],
  ['picture.png', /^picture\.png is not readable as PLG \(1 error\): not text: looks like binary data/, { kind: null }],
];

const opened = (page) => page.evaluate(() => Number(document.getElementById('opening').dataset.opened ?? 0));
async function waitForOpened(page, count) {
  await page.waitForFunction((n) => Number(document.getElementById('opening').dataset.opened ?? 0) >= n, count, { timeout: 30000 });
}

// Opens `names` of `files` with the file picker.
async function choose(page, names) {
  const before = await opened(page);
  await page.setInputFiles('#open-files', names.map((name) => ({ name, mimeType: 'application/octet-stream', buffer: files[name] })));
  await waitForOpened(page, before + names.length);
}

// What the page shows of the file chosen.
function report(page) {
  return page.evaluate(() => ({
    heading: document.getElementById('file-heading').textContent,
    verdict: document.getElementById('file-verdict').textContent,
    summary: document.getElementById('file-summary').textContent,
    groups: [...document.querySelectorAll('#findings h4')].map((h) => h.textContent),
    findings: [...document.querySelectorAll('#findings button')].map((b) => b.textContent),
    identity: !document.getElementById('file-identity').hidden,
  }));
}

async function chooseFile(page, name) {
  await page.locator('#opened-files button', { hasText: `${name}: ` }).click();
  await page.waitForFunction((n) => document.getElementById('file-heading').textContent === n, name);
}

test('each opened file: a verdict, the checker\'s summary and findings word for word, grouped by code, and its objects drawn', async () => {
  const page = await openPage();
  await choose(page, cases.map(([name]) => name));
  assert.deepEqual(
    await page.$$eval('#opened-files button', (buttons) => buttons.map((b) => b.textContent)),
    ['box.plg: sound', 'box-reversed.plg: sound, with warnings', 'two.plg: sound', 'box-extra-vertices.plg: sound, with warnings',
      'empty.plg: not readable as PLG', 'utf16.plg: not readable as PLG', 'picture.png: not readable as PLG'],
  );
  // The first of them is shown at once.
  assert.equal((await report(page)).heading, 'box.plg');
  for (const [name, verdict, view] of cases) {
    await chooseFile(page, name);
    const got = await report(page);
    const want = nativeReport(name);
    assert.match(got.verdict, verdict, name);
    const findings = want.json.findings.length;
    assert.deepEqual(got.findings, want.lines.slice(0, findings), `${name}: the findings`);
    assert.equal(got.summary, want.lines.slice(findings).join('\n'), `${name}: the summary`);
    const codes = Object.entries(want.json.codes).map(([code, n]) => `${code}: ${n} ${n === 1 ? 'finding' : 'findings'}`);
    assert.deepEqual([...got.groups].sort(), codes.sort(), `${name}: the groups`);
    assert.equal(got.identity, false, name);
    const seen = await drawn(page);
    for (const [key, value] of Object.entries(view)) {
      assert.equal(seen[key], value, `${name}: ${key}`);
    }
    const sound = view.kind !== null;
    assert.equal(await page.isVisible('#surfaces-box'), sound, `${name}: the legend`);
    assert.equal(await page.isVisible('#exports'), sound, `${name}: the exports`);
    assert.equal(await page.isVisible('#view-note'), !sound, `${name}: the view's note`);
    assert.equal((await canvasView(page)).count > 0, sound, `${name}: the canvas`);
    assert.equal(
      await page.$eval('#opened-files button[aria-pressed="true"]', (b) => b.textContent.split(': ')[0]),
      name,
      `${name}: the list's choice`,
    );
  }
  // Two objects, each a mesh of its own, named: their legend counts both.
  await chooseFile(page, 'two.plg');
  assert.equal(await page.textContent('#surfaces-caption'), 'The surface values of the 11 polygons');
  // The page goes on: the tool runs, and the files stay open.
  await submit(page, ['ball.plg', 'ball', '300', '30', '15', '10']);
  assert.equal(await page.textContent('#status'), '0');
  assert.equal((await drawn(page)).triangles, 840);
  assert.equal(await page.$('#opened-files button[aria-pressed="true"]'), null, 'a file is marked shown under the run');
  assert.equal(await page.locator('#opened-files li').count(), cases.length);
  await page.context().close();
});

test('a finding chosen, by pointer or keyboard, shows its line and column and highlights and frames its polygon or vertex', async () => {
  const page = await openPage();
  await choose(page, ['box-reversed.plg', 'box-extra-vertices.plg']);
  const highlight = [0xff, 0xd2, 0x1f];
  for (const [name, text, place, where, byKeyboard] of [
    ['box-reversed.plg', 'reversed-face', { object: 0, polygon: 0 }, "Line 17, column 1: polygon 0 of object 'box', highlighted in the view.", false],
    ['box-extra-vertices.plg', 'vertex 8 is used by no polygon', { object: 0, vertex: 8 }, "Line 15, column 1: vertex 8 of object 'box', highlighted in the view.", true],
  ]) {
    await chooseFile(page, name);
    const finding = page.locator('#findings button', { hasText: text });
    if (byKeyboard) {
      await finding.focus();
      await page.keyboard.press('Enter');
      assert.equal(await finding.evaluate((b) => getComputedStyle(b).outlineStyle), 'solid', `${name}: focus is not visible`);
    } else {
      await finding.click();
    }
    await page.waitForFunction(() => document.getElementById('finding-place').textContent !== '');
    assert.equal(await page.textContent('#finding-place'), where, name);
    assert.equal(await finding.getAttribute('aria-pressed'), 'true', name);
    assert.deepEqual((await drawn(page)).highlight, place, name);
    // Framed: the camera looks at it, so it is at the canvas's centre.
    assert.ok(near(await centrePixel(page), highlight, 40), `${name}: the centre shows ${await centrePixel(page)}, not the highlight`);
  }
  await page.context().close();
});

test('a file that is the tool\'s output says so with its command, and puts its arguments in the form', async () => {
  const page = await openPage();
  const args = ['cap.plg', 'k\u00fcgel', '-100', '4', '3', '7'];
  const want = await runIn(freshFolder('opening', 'tool'), native, args);
  const before = await opened(page);
  await page.setInputFiles('#open-files', [{ name: 'cap.plg', mimeType: 'text/plain', buffer: want.file }]);
  await waitForOpened(page, before + 1);
  const got = await report(page);
  assert.match(got.summary, /^cap\.plg: identical to the output of tolvaran cap\.plg 'k\u00fcgel' -100 4 3 7$/m);
  assert.equal(got.identity, true);
  await page.click('#identity-fill');
  for (const [i, name] of fields.entries()) {
    assert.equal(await page.inputValue(`#${name}`), args[i], name);
  }
  const runsBefore = Number(await page.getAttribute('#result', 'data-runs'));
  await page.click('#run');
  await waitForRuns(page, runsBefore + 1);
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.ok(sameFile(readFileSync(await file.path()), want.file), 'the form does not write the file again');
  await page.context().close();
});

test('pasted text and dropped files open too, with progress for a large one, and opening asks the network for nothing', async () => {
  const page = await openPage();
  // Each value the progress bar takes.
  await page.evaluate(() => {
    self.progressSeen = [];
    new MutationObserver(() => self.progressSeen.push(document.getElementById('open-progress').value)).observe(
      document.getElementById('open-progress'),
      { attributes: true, attributeFilter: ['value'] },
    );
  });
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.fill('#paste-text', reversed);
  await page.click('#open-pasted');
  await waitForOpened(page, 1);
  assert.match((await report(page)).verdict, /^pasted 1\.plg is sound PLG, with 1 warning\.$/);
  // Pasted where no field is, and dropped.
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, box);
  await waitForOpened(page, 2);
  assert.equal((await report(page)).heading, 'pasted 2.plg');
  const big = await runIn(freshFolder('opening', 'big'), native, ['big.plg', 'big', '16000', '181', '181', '5']);
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], 'big.plg'));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, big.file.toString('base64'));
  await waitForOpened(page, 3);
  assert.match((await report(page)).summary, /^big\.plg: identical to the output of tolvaran big\.plg big 16000 181 181 5$/m);
  assert.deepEqual(requests, [], 'opening asked for files');
  const progress = await page.evaluate(() => self.progressSeen);
  assert.ok(progress.some((value) => value > 0 && value < 1), `the progress bar showed ${progress}`);
  await page.context().close();
});

test('a run asked for while a file of 100,000 objects is read is not held up by it, and the file is drawn whole', async () => {
  const page = await openPage();
  const count = 100000;
  // The run is asked for once the checker is reading (its progress shown);
  // the order in which the two end is the test's, not how long they take.
  const order = await page.evaluate(async (n) => {
    const parts = [];
    for (let i = 0; i < n; i++) {
      parts.push(`o${i} 3 1\r\n${i} 0 0\r\n${i + 1} 0 0\r\n${i} 1 1\r\n10 3 0 1 2\r\n`);
    }
    const ends = [];
    const result = document.getElementById('result');
    const runs = Number(result.dataset.runs);
    const opening = document.getElementById('opening');
    const progress = document.getElementById('open-progress');
    const reading = new Promise((resolve) => {
      new MutationObserver((changes, observer) => {
        if (progress.value > 0) {
          observer.disconnect();
          resolve();
        }
      }).observe(progress, { attributes: true, attributeFilter: ['value'] });
    });
    const both = new Promise((resolve) => {
      new MutationObserver(() => {
        if (Number(result.dataset.runs) > runs && !ends.includes('run')) {
          ends.push('run');
        }
        if (Number(opening.dataset.opened ?? 0) > 0 && !ends.includes('open')) {
          ends.push('open');
        }
        if (ends.length === 2) {
          resolve();
        }
      }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['data-runs', 'data-opened'] });
    });
    const data = new DataTransfer();
    data.items.add(new File([parts.join('')], 'many.plg'));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    await reading;
    document.getElementById('run').click();
    await both;
    return ends;
  }, count);
  assert.deepEqual(order, ['run', 'open'], 'the run waited for the file');
  await waitForOpened(page, 1);
  assert.match((await report(page)).verdict, /^many\.plg is sound PLG/);
  assert.deepEqual(await drawn(page), { kind: 'solid', triangles: count, edges: 0, points: 0 });
  await page.context().close();
});

// Opening 21 MB, twelve of the tool's largest object in one file: the view
// draws in a worker (its canvas counts the calls it waits for there), so no
// task of the page's thread takes 50 ms or more (a long task, as chromium
// reports them) from the drop to the frame after the one that shows the
// file drawn.
test('opening 21 MB runs no long task on the page\'s thread: the view draws in a worker', async () => {
  const big = ['big.plg', 'big', '16000', '181', '181', '5'];
  const one = (await runIn(freshFolder('opening', 'twelve'), native, big)).file;
  const page = await openPage();
  const got = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const twelve = new Uint8Array(12 * bytes.length);
    for (let i = 0; i < 12; i++) {
      twelve.set(bytes, i * bytes.length);
    }
    const data = new DataTransfer();
    data.items.add(new File([twelve], 'twelve.plg'));
    const long = [];
    new PerformanceObserver((list) => long.push(...list.getEntries().map((entry) => Math.round(entry.duration)))).observe({ type: 'longtask' });
    // Whatever the page was doing is over before the drop.
    await new Promise((resolve) => setTimeout(resolve, 200));
    long.length = 0;
    const opening = document.getElementById('opening');
    const opened = new Promise((resolve) => {
      new MutationObserver((changes, observer) => {
        observer.disconnect();
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      }).observe(opening, { attributes: true, attributeFilter: ['data-opened'] });
    });
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    await opened;
    // Long tasks are reported a little after they end.
    await new Promise((resolve) => setTimeout(resolve, 200));
    return { long, inWorker: document.getElementById('view').dataset.drawing !== undefined, size: twelve.length };
  }, one.toString('base64'));
  assert.ok(got.size > 21e6, `the file is ${got.size} bytes`);
  assert.equal(got.inWorker, true, 'the view draws on the page\'s thread');
  assert.match((await report(page)).verdict, /^twelve\.plg is sound PLG/);
  assert.deepEqual(await drawn(page), { kind: 'solid', triangles: 12 * (2 * 181 + 2 * 179 * 181), edges: 0, points: 0 });
  assert.deepEqual(got.long, [], 'tasks of 50 ms or more on the page\'s thread, in ms');
  await page.context().close();
});

test('an opened file\'s exports read back unmirrored and outward, a mesh per object, named after it', async () => {
  const page = await openPage();
  await choose(page, ['two.plg']);
  const objects = [readPlg(Buffer.from(box)), readPlg(Buffer.from(fixtureText('wedge.plg')))];
  const exact = (v) => [v * (1 - 1e-6), v * (1 + 1e-6)];
  const volumes = [exact(6 - (0.5 * 0.75 * 1.5) / 6), exact(1 / 6)];
  for (const format of await exportButtons(page)) {
    const [file] = await Promise.all([page.waitForEvent('download'), page.click(`#export-${format}`)]);
    assert.equal(file.suggestedFilename(), `two.${format}`);
    const bytes = readFileSync(await file.path());
    await assertExported(format, bytes, objects, { volumes, convex: true, what: `two.${format}` });
    assertNativeExport(bytes, files['two.plg'], 'two', format, `two.${format}`);
  }
  await page.context().close();
});

test('where no worker can start, the page checks the files itself', async () => {
  const context = await session.browser.newContext();
  await context.addInitScript(() => {
    self.Worker = undefined;
  });
  const page = await context.newPage();
  watch(page, session.site);
  await page.goto(`${session.site.url}index.html`);
  await waitForRuns(page, 1);
  await choose(page, ['box-reversed.plg', 'picture.png']);
  await chooseFile(page, 'box-reversed.plg');
  assert.match((await report(page)).verdict, /with 1 warning/);
  assert.equal((await drawn(page)).kind, 'solid');
  await context.close();
});

test('with findings shown, axe-core finds no violation and nothing scrolls sideways, on a phone and a desktop', async () => {
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 900 }]) {
    const page = await openAxePage(viewport);
    await choose(page, ['picture.png', 'box-extra-vertices.plg']);
    await chooseFile(page, 'box-extra-vertices.plg');
    await page.locator('#findings button').first().click();
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    assert.ok(overflow <= 0, `at ${viewport.width} px the page is ${overflow} px wider than the screen`);
    assert.deepEqual(await axeViolations(page), [], `at ${viewport.width} px`);
    await page.context().close();
  }
});

nothingWentWrong();
