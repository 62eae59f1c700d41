// The page's states in chromium: each run's download against the native
// tool's file, refusals and the zero stop in the tool's words, runs the page
// cannot give the tool clearing the last one, what every state says in the
// view and beside the form, the run in the page where no worker starts, and
// the faults the page once had (page-faults.mjs), as in Firefox.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { argumentRows, describeSet, freshFolder, randomShapes, runIn, sameFile } from './common.mjs';
import { faultCases, probeKit, runFault } from './page-faults.mjs';
import { apart, canvasView, download, drawn, native, openPage, openWorkedExample, session, shown, submit, useBrowser, watch } from './page-helpers.mjs';

const nothingWentWrong = useBrowser();

// A page of its own for a case of page-faults.mjs.
async function openFaultPage(query) {
  const context = await session.browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1000 } });
  await context.addInitScript(probeKit);
  const page = await context.newPage();
  watch(page, session.site);
  await page.goto(`${session.site.url}index.html${query}`);
  return { evaluate: (probe, arg) => page.evaluate(probe, arg), close: () => context.close() };
}

for (const fault of faultCases) {
  test(fault.what, () => runFault(fault, openFaultPage, 'chromium'));
}

// Each { label, args }: the table's page rows, named, and random shapes.
function downloadCases() {
  const random = randomShapes(7, 8, { maxLat: 200, minLng: 3, maxLng: 300 });
  return [
    ...argumentRows('page').map((row) => ({ label: `row '${row.name}': ${describeSet(row.args)}`, args: row.args })),
    ...random.map((args) => ({ label: describeSet(args), args })),
  ];
}

// Whether the page has let the object URL `href` go.
function revoked(page, href) {
  return page.evaluate((url) => self.tolvaranRevoked.has(url), href);
}

test('each download is the native tool\'s file, byte for byte, and the one it replaced is let go', async () => {
  const page = await openPage();
  let replaced = await page.getAttribute('#download', 'href');
  for (const { label, args } of downloadCases()) {
    const elapsed = await submit(page, args);
    if (replaced !== null) {
      assert.equal(await revoked(page, replaced), true, `${label}: the last download's object URL is kept`);
    }
    const want = await runIn(freshFolder('page', 'native'), native, args);
    assert.deepEqual(await shown(page), { status: want.status, stdout: want.stdout, stderr: want.stderr }, label);
    if (want.status !== 0) {
      // A row the tool refuses: no download, and the page goes on.
      assert.equal(await page.$('#download'), null, `${label}: a download is offered for status ${want.status}`);
      replaced = null;
      continue;
    }
    replaced = await page.getAttribute('#download', 'href');
    assert.equal(await revoked(page, replaced), false, `${label}: the new download's object URL is let go`);
    const file = await download(page);
    assert.equal(file.name, args[0], label);
    assert.ok(sameFile(file.bytes, want.file), `${label}: the download differs`);
    const counts = await page.textContent('#counts');
    const [vertices, polygons] = want.file.toString('utf8').split('\r\n')[3].split(' ').slice(-2);
    assert.ok(counts.includes(`${vertices} vertices, ${polygons} polygons, ${want.file.length} bytes`), `${label}: ${counts}`);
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

nothingWentWrong();
