// The page offline in chromium: the service worker keeps the site, a new
// release takes the old one's place past the HTTP cache, and two copies on
// one origin keep caches of their own.
import assert from 'node:assert/strict';
import { cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { freshFolder, required, sameFile } from './common.mjs';
import { download, session, useBrowser, waitForRuns, watch } from './page-helpers.mjs';
import { serve } from './server.mjs';

const nothingWentWrong = useBrowser();

// Until the page's service worker has the page in its hands.
function controlled(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    }
  });
}

test('once opened, the page opens and runs with the network gone', async () => {
  const context = await session.browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(`${session.site.url}index.html`);
  await waitForRuns(page, 1);
  await controlled(page);
  await context.setOffline(true);
  await page.reload();
  await waitForRuns(page, 1);
  const want = readFileSync(new URL('../../tests/fixtures/ball.plg', import.meta.url));
  assert.equal(await page.textContent('#status'), '0');
  assert.ok(sameFile((await download(page)).bytes, want), 'the offline download differs');
  // Every file the site lists, files.json itself among them, is kept whole.
  const listed = JSON.parse(readFileSync(join(required('TOLVARAN_SITE'), 'files.json'), 'utf8'));
  const kept = await page.evaluate(
    (files) => Promise.all(files.map((file) => fetch(file).then(async (response) => [file, response.status, (await response.arrayBuffer()).byteLength]))),
    listed,
  );
  const built = listed.map((file) => [file, 200, readFileSync(join(required('TOLVARAN_SITE'), file)).length]);
  assert.deepEqual(kept, built, 'the files kept offline');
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

nothingWentWrong();
