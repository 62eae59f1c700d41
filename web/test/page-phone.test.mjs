// The page on a phone and for every user, in chromium: the keyboard alone,
// a 390 px screen, what is on screen after a run, and axe-core's rules.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { axeViolations, openAxePage, openPage, runs, submit, useBrowser, waitForRuns } from './page-helpers.mjs';

const nothingWentWrong = useBrowser();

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
    // (the page's own run's summary, which a change of the form takes away)
    const before = await onScreen(page, '#summary');
    assert.equal(before.bottom > before.height, below, `${what} the summary is at ${JSON.stringify(before)} before the run`);
    await page.fill('#lat', '1');
    await page.evaluate(() => scrollTo(0, 0));
    await page.keyboard.press('Enter');
    await waitForRuns(page, 2);
    const box = await onScreen(page, '#summary');
    // (to a pixel: scrolling to it stops at a whole one)
    assert.ok(box.top >= 0 && box.bottom <= box.height + 1, `${what} the summary is at ${JSON.stringify(box)}`);
    assert.match(await page.textContent('#summary'), /Exit status 2: .*\s*tolvaran: lat must be at least 2 \(got 1\)/);
    await page.context().close();
  }
});

test('axe-core finds no violation, on a phone and a desktop, on a run and on a refusal', async () => {
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 900 }]) {
    const page = await openAxePage(viewport);
    for (const lat of ['15', '1']) {
      await submit(page, ['ball.plg', 'ball', '300', '30', lat, '10']);
      assert.deepEqual(await axeViolations(page), [], `at ${viewport.width} px, lat ${lat}`);
    }
    await page.context().close();
  }
});

nothingWentWrong();
