// The page in a second engine: Debian's firefox-esr, driven by puppeteer-core
// over WebDriver BiDi, on the built site served from 127.0.0.1. The tool's
// results and files must be the native tool's there too, opened files
// the native checker's verdict and findings, and opened models of other
// formats the native converter's report, PLG and exports. Headless Firefox may have no
// WebGL on a machine without a GPU; then the page must say so in the view
// and still give the results, the file, the table of surface values, the
// findings and the exports; and the faults the page once had
// (page-faults.mjs) stay fixed there too.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import puppeteer from 'puppeteer-core';
import { spawnSync } from 'node:child_process';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { readPlg } from './plg-reader.mjs';
import { describeSet, fields, findBrowser, freshFolder, required, runIn, sameFile, showcaseSets } from './common.mjs';
import { convertedCases, fixture, fixtures, nativeRun, offeredPlg, refusedCases, stemOf } from './converting.mjs';
import { assertExported, assertNativeExport } from './exports.mjs';
import { faultCases, probeKit, runFault } from './page-faults.mjs';
import { exportButtonId, exportFormats } from '../site/lib/formats.js';
import { serve } from './server.mjs';

const native = [required('TOLVARAN_NATIVE')];

const findFirefox = () => findBrowser('FIREFOX', ['firefox-esr', 'firefox'], '/usr/bin/firefox-esr');

let site;
let browser;
const problems = [];

before(async () => {
  site = await serve(required('TOLVARAN_SITE'));
  // Downloads, the exports among them, go to the scratch folder unasked.
  const downloads = freshFolder('firefox', 'downloads');
  browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: findFirefox(),
    headless: true,
    extraPrefsFirefox: {
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
    },
  });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Every page error and console error, kept for the end.
function watch(page) {
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    // three.js reports a missing WebGL on the console; the page shows it too.
    if (message.type() === 'error' && !message.text().startsWith('THREE.WebGLRenderer')) {
      problems.push(`console error: ${message.text()}`);
    }
    // three.js warns of a second copy of itself on the page.
    if (message.type() === 'warn' && message.text().includes('Multiple instances of Three.js')) {
      problems.push(`console warning: ${message.text()}`);
    }
  });
}

const runsAtLeast = (page, count) =>
  page.waitForFunction((n) => Number(document.getElementById('result').dataset.runs ?? 0) >= n, { timeout: 30000 }, count);

test('in Firefox the page gives the tool\'s own results and files', async () => {
  const page = await browser.newPage();
  watch(page);
  // The address's line break reaches the tool, though a field drops it.
  const cases = [...showcaseSets, ['ball.plg', 'a\nb', '300', '30', '15', '10']];
  for (const [i, args] of cases.entries()) {
    await page.goto(`${site.url}index.html?${new URLSearchParams(fields.map((name, k) => [name, args[k]]))}`);
    await page.waitForFunction(() => Number(document.getElementById('result').dataset.runs ?? 0) >= 1, {
      timeout: 30000,
    });
    const want = await runIn(freshFolder('firefox', String(i)), native, args);
    const got = await page.evaluate(async () => {
      const link = document.getElementById('download');
      let file = null;
      if (link) {
        const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        let text = '';
        for (let k = 0; k < bytes.length; k += 0x8000) {
          text += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
        }
        file = btoa(text);
      }
      const text = (id) => document.getElementById(id).textContent;
      return {
        status: Number(text('status')),
        stdout: text('stdout'),
        stderr: text('stderr'),
        file,
        name: link?.download ?? null,
        viewProblem: document.getElementById('view-problem').hidden ? null : text('view-problem'),
        // Controls that do nothing without a view are hidden then.
        controlsShown: document.querySelector('#viewer .options').offsetParent !== null,
        summary: text('summary'),
      };
    });
    assert.deepEqual(
      { status: got.status, stdout: got.stdout, stderr: got.stderr },
      { status: want.status, stdout: want.stdout, stderr: want.stderr },
      describeSet(args),
    );
    const written = want.status === 0;
    assert.equal(got.file !== null, written, `${describeSet(args)}: a download ${written ? 'is missing' : 'is offered'}`);
    if (written) {
      assert.equal(got.name, args[0]);
      assert.ok(sameFile(Buffer.from(got.file, 'base64'), want.file), `${describeSet(args)}: the download differs`);
    }
    if (got.viewProblem !== null) {
      assert.match(got.viewProblem, /This browser cannot draw in 3D here\. Everything else on the page, the results and the\s+download, is complete\./);
      assert.equal(got.controlsShown, false, `${describeSet(args)}: the view's options are shown without a view`);
    }
    assert.match(got.summary, new RegExp(`Exit status ${want.status}: `), describeSet(args));
    if (want.stderr !== '') {
      assert.ok(got.summary.includes(want.stderr.split('\n')[0]), `${describeSet(args)}: the summary lacks the message`);
    }
  }
  await page.close();
});

// Each blob the page makes an address for is kept, to read an export's
// bytes back (blobAt).
const keepBlobs = (page) =>
  page.evaluateOnNewDocument(() => {
    self.tolvaranBlobs = [];
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      self.tolvaranBlobs.push(blob);
      return create.call(URL, blob);
    };
  });

// The bytes of the last blob the page made an address for, as base64.
const blobAt = (page, at) =>
  page.evaluate(async (i) => {
    const bytes = new Uint8Array(await self.tolvaranBlobs.at(i).arrayBuffer());
    let text = '';
    for (let k = 0; k < bytes.length; k += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    }
    return btoa(text);
  }, at);

test('in Firefox, with or without a 3D view, the legend lists the values and the exports read back unmirrored and outward', async () => {
  const page = await browser.newPage();
  watch(page);
  await keepBlobs(page);
  await page.goto(`${site.url}index.html?color=4546`);
  await runsAtLeast(page, 1);
  const rows = await page.evaluate(() =>
    [...document.querySelectorAll('#surfaces tbody tr')].map((row) => [
      ...['.hex', '.decimal'].map((part) => row.cells[0].querySelector(part)?.textContent),
      ...[...row.cells].slice(1).map((cell) => cell.textContent.trim()),
    ]),
  );
  assert.deepEqual(rows, [['0x11C2', '4546', 'lit by angle (cosine)', '1 red', 'shade 194', '450']]);
  const ball = readPlg(readFileSync(new URL('../../tests/fixtures/ball.plg', import.meta.url)));
  const volume = (4 / 3) * Math.PI * 300 ** 3;
  // The page's buttons, formats.js's formats each.
  const buttons = await page.$$eval('#exports button', (all) => all.map((button) => button.id));
  assert.deepEqual(buttons, exportFormats.map(({ format }) => exportButtonId(format)), "the export buttons are not formats.js's");
  for (const { format } of exportFormats) {
    await page.click(`#export-${format}`);
    await page.waitForFunction((f) => document.getElementById('export-note').textContent.startsWith(`ball.${f}: `), { timeout: 30000 }, format);
    // An OBJ's MTL is made after it; the run's file was the first.
    const bytes = Buffer.from(await blobAt(page, format === 'obj' ? -2 : -1), 'base64');
    const beside = format === 'obj' ? ' Its colours are in ball.mtl, which it names: Download ball.mtl.' : '';
    assert.equal(await page.$eval('#export-note', (note) => note.textContent), `ball.${format}: ${bytes.length} bytes, facing outward, as the file does.${beside}`);
    await assertExported(format, bytes, [ball], { volumes: [[0.9 * volume, volume]], convex: true, what: `ball.${format} in Firefox` });
    assertNativeExport(bytes, Buffer.from(await blobAt(page, 0), 'base64'), 'ball', format, `ball.${format} in Firefox`);
  }
  await page.close();
});

// Files dropped onto the page, each with the verdict the page gives first
// and the checker's lines (its findings, then its summary) word for word.
const box = readFileSync(new URL('fixtures/box.plg', import.meta.url), 'utf8');
const openedCases = [
  ['box.plg', box, /^box\.plg is sound PLG\.$/],
  ['box-reversed.plg', box.replace('0x09C0 4 0 1 2 3', '0x09C0 4 3 2 1 0'), /^box-reversed\.plg is sound PLG, with 1 warning\.$/],
  ['utf16.plg', Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(box, 'utf16le')]), /^utf16\.plg is not readable as PLG \(1 error\): not text: looks like UTF-16 text/],
  ['empty.plg', '', /^empty\.plg is not readable as PLG \(1 error\): the file is empty\.$/],
];

test('in Firefox dropped files give the checker\'s verdict, summary and findings', async () => {
  const page = await browser.newPage();
  watch(page);
  await page.goto(`${site.url}index.html`);
  await runsAtLeast(page, 1);
  const folder = freshFolder('firefox', 'opened');
  for (const [i, [name, bytes, verdict]] of openedCases.entries()) {
    writeFileSync(join(folder, name), bytes);
    const got = await page.evaluate(
      async (fileName, base64, n) => {
        const data = new DataTransfer();
        data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], fileName));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
        const opening = document.getElementById('opening');
        while (Number(opening.dataset.opened ?? 0) < n) {
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        const text = (id) => document.getElementById(id).textContent;
        return {
          verdict: text('file-verdict'),
          lines: [...[...document.querySelectorAll('#findings button')].map((b) => b.textContent), text('file-summary')].join('\n'),
        };
      },
      name,
      Buffer.from(bytes).toString('base64'),
      i + 1,
    );
    assert.match(got.verdict, verdict, name);
    const want = spawnSync(required('TOLVARAN_NATIVE_CHECK'), [name], { cwd: folder, encoding: 'utf8' });
    assert.equal(`${got.lines}\n`, want.stdout, `${name}: the checker's lines`);
  }
  await page.close();
});

// Files of other formats opened by the picker and dropped onto the page,
// the chromium tests' cases (converting.mjs) in one table: converted to PLG
// by the converter's module, its report and PLG the native converter's, and
// each export the native converter's with the facing its note gives; or
// refused, in the converter's words with the file's name isolated, and
// nothing offered. The picker's files are set on its input from a folder of
// their names, as a user picks them.
const openedModels = [
  ...convertedCases.map(([paths, facing]) => ({ paths, facing, refused: null })),
  ...refusedCases.map(([paths, format]) => ({ paths, facing: null, refused: format })),
];

const openWays = {
  picker: async (page, paths) => {
    const folder = freshFolder('firefox', 'picked');
    for (const path of paths) {
      copyFileSync(new URL(path, fixtures), join(folder, basename(path)));
    }
    const input = await page.$('#open-files');
    await input.uploadFile(...paths.map((path) => join(folder, basename(path))));
    await input.dispose();
  },
  drop: (page, paths) =>
    page.evaluate(
      (given) => {
        const data = new DataTransfer();
        for (const { name, base64 } of given) {
          data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
        }
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      },
      paths.map((path) => ({ name: basename(path), base64: fixture(path).toString('base64') })),
    ),
};

// What the page shows of the file opened and of its conversion, once it
// has opened `count` files.
async function openedModel(page, count) {
  await page.waitForFunction((n) => Number(document.getElementById('opening').dataset.opened ?? 0) >= n, { timeout: 30000 }, count);
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    return {
      verdict: text('file-verdict'),
      isolated: [...document.querySelectorAll('#file-verdict bdi')].map((bdi) => bdi.textContent),
      converted: !document.getElementById('file-converted').hidden,
      report: text('converted-report'),
      facing: document.getElementById('exports').hidden ? null : text('exports-facing'),
    };
  });
}

for (const way of Object.keys(openWays)) {
  test(`in Firefox each format opened by ${way === 'picker' ? 'the picker' : 'a drop'} gives the converter's report, PLG and exports, or its refusal`, async () => {
    const page = await browser.newPage();
    watch(page);
    await keepBlobs(page);
    await page.goto(`${site.url}index.html`);
    await runsAtLeast(page, 1);
    for (const [i, { paths, facing, refused }] of openedModels.entries()) {
      const name = basename(paths[0]);
      const stem = stemOf(name);
      const want = nativeRun(paths);
      await openWays[way](page, paths);
      const got = await openedModel(page, i + 1);
      if (refused) {
        assert.equal(want.status, 1, `${name}: ${want.stderr}`);
        const message = want.stderr.split('\n')[0].replace(/^tolvaran-convert: /, '');
        assert.equal(got.verdict, `${name} could not be converted from ${refused} to PLG: ${message}`);
        assert.equal(got.isolated[0], name, `${name}: the file's name is not isolated`);
        assert.equal(got.converted, false, `${name}: a conversion shown`);
        assert.equal(got.facing, null, `${name}: exports offered`);
        continue;
      }
      assert.equal(want.status, 0, `${name}: ${want.stderr}`);
      assert.match(got.verdict, new RegExp(`^${stem.replace('.', '\\.')}\\.plg is sound PLG`), name);
      assert.equal(got.converted, true, `${name}: no conversion shown`);
      assert.equal(got.report, want.stderr.trimEnd(), `${name}: the converter's report`);
      const offered = await offeredPlg(page);
      assert.equal(offered.name, `${stem}.plg`);
      assert.ok(offered.bytes.equals(want.bytes), `${name}: the page's PLG is not tolvaran-convert's`);
      if (!facing) {
        continue;
      }
      assert.ok(got.facing.includes(facing), `${name}: the exports' words: ${got.facing}`);
      for (const { format } of exportFormats) {
        await page.click(`#export-${format}`);
        await page.waitForFunction((f) => document.getElementById('export-note').textContent.startsWith(f), { timeout: 30000 }, `${stem}.${format}: `);
        // An OBJ's MTL is made after it.
        const bytes = Buffer.from(await blobAt(page, format === 'obj' ? -2 : -1), 'base64');
        const note = await page.$eval('#export-note', (element) => element.textContent);
        assert.ok(note.startsWith(`${stem}.${format}: ${bytes.length} bytes, ${facing}`), `${name} as ${format}: the note: ${note}`);
        assertNativeExport(bytes, want.bytes, stem, format, `${name} as ${format} in Firefox`);
      }
    }
    // The files beside others were not opened on their own.
    const listed = await page.$$eval('#opened-files button', (buttons) => buttons.map((b) => b.textContent));
    assert.deepEqual(
      listed.map((text) => text.replace(/: sound(, with warnings)?$/, '')),
      openedModels.map(({ paths, refused }) => `${basename(paths[0])}${refused ? ': not converted' : ''}`),
    );
    await page.close();
  });
}

// A page of its own for a case of page-faults.mjs.
async function openFaultPage(query) {
  const page = await browser.newPage();
  watch(page);
  await page.evaluateOnNewDocument(probeKit);
  await page.goto(`${site.url}index.html${query}`);
  return { evaluate: (probe, arg) => page.evaluate(probe, arg), close: () => page.close() };
}

for (const fault of faultCases) {
  test(`in Firefox, ${fault.what}`, () => runFault(fault, openFaultPage, 'firefox'));
}

test('nothing went wrong on any page in Firefox', () => {
  assert.deepEqual(problems, []);
});
