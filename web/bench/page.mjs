// Times the page and the npm command (a benchmark, not a test):
//   node web/bench/page.mjs [--site build/web/site] [--tarball build/web/tolvaran-N.tgz] [--runs 15]
//                           [--native build/web/native/tolvaran]
// (the tarball the web build made, by default)
// In Debian's chromium with software WebGL, on the built site served from
// 127.0.0.1: the first result after load (navigation start to the frame
// that shows the usage example's status, messages and download, timed in
// the page), the first drawing after load (to the frame that shows its
// object), and click to drawn for the largest object
// (big.plg big 16000 181 181 5), without and with its edges; a file
// opened (dropped onto the page), from the drop to the frame that shows its
// verdict and its objects drawn: that largest object (1.76 MB), twelve
// of it in one file (21 MB) and 100,000 small objects (a triangle each,
// 5.7 MB, made in the page), with the longest task the page's main thread
// ran meanwhile (PerformanceObserver's longtask entries, 50 ms or more; 0
// when there was none). "To the frame" is to the end of its drawing: the
// start of the frame after it (a second requestAnimationFrame), as the
// first callback runs before the frame is drawn. Then the installed npm command on the usage example
// against `node -e 0`. Each figure is printed as its median and its range.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { chromium } from 'playwright-core';
import { fields, launchChromium, runIn } from '../test/common.mjs';
import { serve } from '../test/server.mjs';

const { values } = parseArgs({
  options: {
    site: { type: 'string', default: 'build/web/site' },
    tarball: { type: 'string' },
    runs: { type: 'string', default: '15' },
    native: { type: 'string', default: 'build/web/native/tolvaran' },
  },
});
const runs = Number(values.runs);
// The native tool the web build made beside it, for the files opened.
const native = resolve(values.native);
// The web build's npm tarball, by default: the one it made, whatever the
// version.
function builtTarball() {
  const made = readdirSync('build/web').filter((name) => /^tolvaran-.*\.tgz$/.test(name));
  if (made.length !== 1) {
    throw new Error(`build/web holds ${made.length} npm tarballs: name one with --tarball`);
  }
  return join('build/web', made[0]);
}
const tarball = values.tarball ?? builtTarball();

function figure(what, samples, unit = 'ms') {
  const sorted = [...samples].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const show = (v) => (unit === 'ms' ? v.toFixed(0) : v.toFixed(2));
  console.log(`${what}: median ${show(median)} ${unit} (${show(sorted[0])}-${show(sorted.at(-1))}, ${samples.length} runs)`);
  return median;
}

const finished = (page, count) =>
  page.waitForFunction((n) => Number(document.getElementById('result').dataset.runs ?? 0) >= n, count, {
    polling: 'raf',
    timeout: 60000,
  });

const site = await serve(values.site);
const browser = await launchChromium(chromium);
try {
  const firsts = [];
  const drawings = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    // Taken in the page: when the first run's status is shown, and when
    // the run is over, its object drawn; each up to the frame that shows it.
    await page.addInitScript(() => {
      // The frame after the one whose callback runs next: a callback runs
      // before its frame is drawn (and the drawing is a task after it), so
      // the frame that shows a change is over when the next one starts.
      const atNextFrame = (name) => requestAnimationFrame(() => requestAnimationFrame(() => {
        self[name] = performance.now();
      }));
      new MutationObserver((changes, observer) => {
        if (document.getElementById('status')?.textContent) {
          observer.disconnect();
          atNextFrame('tolvaranFirstResult');
        }
      }).observe(document, { subtree: true, childList: true, characterData: true });
      new MutationObserver((changes, observer) => {
        observer.disconnect();
        atNextFrame('tolvaranFirstDrawn');
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-runs'] });
    });
    await page.goto(`${site.url}index.html`);
    await page.waitForFunction(() => self.tolvaranFirstDrawn !== undefined, null, { timeout: 60000 });
    const times = await page.evaluate(() => [self.tolvaranFirstResult, self.tolvaranFirstDrawn]);
    firsts.push(times[0]);
    drawings.push(times[1]);
    await context.close();
  }
  figure('first result after load (status, messages, download)', firsts);
  figure('first drawing after load', drawings);

  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(`${site.url}index.html`);
  await finished(page, 1);
  const big = ['big.plg', 'big', '16000', '181', '181', '5'];
  const small = ['cap.plg', 'cap', '100', '4', '3', '7'];
  const fill = async (args) => {
    for (const [i, name] of fields.entries()) {
      await page.fill(`#${name}`, args[i]);
    }
  };
  // Timed in the page, from the click to the frame after the one that
  // shows the run drawn (atNextFrame's).
  const clickToDrawn = () =>
    page.evaluate(async () => {
      const result = document.getElementById('result');
      const before = Number(result.dataset.runs);
      const start = performance.now();
      document.getElementById('run').click();
      await new Promise((resolve) => {
        new MutationObserver((changes, observer) => {
          if (Number(result.dataset.runs) > before) {
            observer.disconnect();
            requestAnimationFrame(() => requestAnimationFrame(resolve));
          }
        }).observe(result, { attributes: true, attributeFilter: ['data-runs'] });
      });
      return performance.now() - start;
    });
  // Opening files: their bytes handed to the page first (the largest
  // object, and twelve of it made there), then dropped; timed in the page.
  const bigFile = (await runIn(mkdtempSync(join(tmpdir(), 'tolvaran-bench-')), [native], big)).file;
  const manyObjects = 100000;
  const files = { 'big.plg': bigFile.length, 'twelve.plg': 12 * bigFile.length, 'many.plg': 0 };
  files['many.plg'] = await page.evaluate(([base64, count]) => {
    const one = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const twelve = new Uint8Array(12 * one.length);
    for (let i = 0; i < 12; i++) {
      twelve.set(one, i * one.length);
    }
    // Many objects cost by their number, not their bytes.
    const parts = [];
    for (let i = 0; i < count; i++) {
      parts.push(`o${i} 3 1\r\n${i} 0 0\r\n${i + 1} 0 0\r\n${i} 1 0\r\n10 3 0 1 2\r\n`);
    }
    const many = new TextEncoder().encode(parts.join(''));
    self.benchFiles = { 'big.plg': one, 'twelve.plg': twelve, 'many.plg': many };
    self.longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        self.longest = Math.max(self.longest, entry.duration);
      }
    }).observe({ type: 'longtask' });
    return many.length;
  }, [bigFile.toString('base64'), manyObjects]);
  for (const name of Object.keys(files)) {
    const samples = [];
    const longest = [];
    for (let i = 0; i < runs; i++) {
      const [elapsed, longTask, verdict] = await page.evaluate(async (fileName) => {
        const bytes = self.benchFiles[fileName];
        const opening = document.getElementById('opening');
        const before = Number(opening.dataset.opened ?? 0);
        await new Promise((resolve) => setTimeout(resolve, 100));
        self.longest = 0;
        const data = new DataTransfer();
        data.items.add(new File([bytes], fileName));
        const start = performance.now();
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
        await new Promise((resolve) => {
          new MutationObserver((changes, observer) => {
            if (Number(opening.dataset.opened) > before) {
              observer.disconnect();
              requestAnimationFrame(() => requestAnimationFrame(resolve));
            }
          }).observe(opening, { attributes: true, attributeFilter: ['data-opened'] });
        });
        const end = performance.now();
        // Long tasks are reported a little after they end.
        await new Promise((resolve) => setTimeout(resolve, 100));
        return [end - start, self.longest, document.getElementById('file-verdict').textContent];
      }, name);
      if (!verdict.startsWith(`${name} is sound PLG`)) {
        throw new Error(`${name}: ${verdict}`);
      }
      samples.push(elapsed);
      longest.push(longTask);
    }
    figure(`${name} (${(files[name] / 1e6).toFixed(2)} MB) dropped to verdict and drawn`, samples);
    figure(`${name}: the longest main-thread task while opening (0: none of 50 ms)`, longest);
  }

  for (const edges of [false, true]) {
    await page.setChecked('#wireframe', edges);
    const samples = [];
    for (let i = 0; i < runs; i++) {
      await fill(small); // so that each big run starts from another object
      await clickToDrawn();
      await fill(big);
      samples.push(await clickToDrawn());
    }
    figure(`click to drawn, largest object${edges ? ', edges shown' : ''}`, samples);
  }
  await context.close();
} finally {
  await browser.close();
  await site.close();
}

// The npm command against Node starting and doing nothing.
const project = mkdtempSync(join(tmpdir(), 'tolvaran-bench-'));
try {
  execFileSync('npm', ['init', '-y'], { cwd: project, stdio: 'ignore' });
  execFileSync('npm', ['install', '--no-audit', '--no-fund', '--loglevel=error', resolve(tarball)], { cwd: project, stdio: 'ignore' });
  const time = (command, args) => {
    const start = process.hrtime.bigint();
    const result = spawnSync(command, args, { cwd: project, stdio: 'ignore' });
    if (result.status !== 0) {
      throw new Error(`${command} ${args.join(' ')}: status ${result.status}`);
    }
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const bin = join(project, 'node_modules', '.bin', 'tolvaran');
  const nodeSamples = [];
  const toolSamples = [];
  const ratios = [];
  for (let i = 0; i < 4 * runs; i++) {
    const a = time(process.execPath, ['-e', '0']);
    const b = time(bin, ['ball.plg', 'ball', '300', '30', '15', '10']);
    nodeSamples.push(a);
    toolSamples.push(b);
    ratios.push(b / a);
  }
  figure('node -e 0', nodeSamples);
  figure('node_modules/.bin/tolvaran ball.plg ball 300 30 15 10', toolSamples);
  figure('the command against node -e 0', ratios, 'x');
} finally {
  rmSync(project, { recursive: true, force: true });
}
