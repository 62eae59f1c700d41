// Sharing a run in chromium: the address keeps the arguments and the view's
// options both ways and gives the tool exactly what it says, and a run too
// long for a link says so while long values never widen the page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { describeSet, fields, freshFolder, runIn, sameFile } from './common.mjs';
import { download, drawn, native, openPage, shown, submit, useBrowser, waitForRuns } from './page-helpers.mjs';

const nothingWentWrong = useBrowser();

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

nothingWentWrong();
