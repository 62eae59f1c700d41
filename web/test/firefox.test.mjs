// The page in a second engine: Debian's firefox-esr, driven by puppeteer-core
// over WebDriver BiDi, on the built site served from 127.0.0.1. The tool's
// results and files must be the native tool's there too. Headless Firefox
// may have no WebGL on a machine without a GPU; then the page must say so
// in the view and still give the results and the file.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import puppeteer from 'puppeteer-core';
import { describeSet, fields, findBrowser, freshFolder, required, runIn, sameFile, showcaseSets } from './common.mjs';
import { serve } from './server.mjs';

const native = [required('TOLVARAN_NATIVE')];

const findFirefox = () => findBrowser('FIREFOX', ['firefox-esr', 'firefox'], '/usr/bin/firefox-esr');

let site;
let browser;
const problems = [];

before(async () => {
  site = await serve(required('TOLVARAN_SITE'));
  browser = await puppeteer.launch({ browser: 'firefox', executablePath: findFirefox(), headless: true });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

test('in Firefox the page gives the tool\'s own results and files', async () => {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    // three.js reports a missing WebGL on the console; the page shows it too.
    if (message.type() === 'error' && !message.text().startsWith('THREE.WebGLRenderer')) {
      problems.push(`console error: ${message.text()}`);
    }
  });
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
  assert.deepEqual(problems, []);
});
