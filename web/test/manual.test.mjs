// The Windows manual as a phone shows it: built from the man page by
// cmake/windows-manual.cmake, opened in Debian's chromium 390 px wide. It
// must not scroll sideways, its headings stay near the size of the text,
// it links nowhere, and its examples are typed as in a Command Prompt.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { chromium } from 'playwright-core';
import { freshFolder, launchChromium, required } from './common.mjs';

test('the Windows manual reads on a phone and speaks Windows', async () => {
  const source = required('TOLVARAN_SOURCE');
  const folder = freshFolder('windows-manual');
  const html = join(folder, 'tolvaran.html');
  execFileSync(required('TOLVARAN_CMAKE'), [
    `-DMANDOC=${required('TOLVARAN_MANDOC')}`,
    `-DIN=${join(source, 'man/tolvaran.1')}`,
    `-DOUT=${html}`,
    `-DLICENSE_IN=${join(source, 'LICENSE')}`,
    `-DLICENSE_OUT=${join(folder, 'LICENSE.txt')}`,
    '-P',
    join(source, 'cmake/windows-manual.cmake'),
  ]);
  const text = readFileSync(html, 'utf8');
  assert.doesNotMatch(text, /<a |href=|\/usr\/|\/dev\//);

  const browser = await launchChromium(chromium);
  try {
    const page = await browser.newPage({ viewport: { width: 390, height: 844 } });
    await page.goto(pathToFileURL(html).href);
    const seen = await page.evaluate(() => ({
      width: document.documentElement.scrollWidth,
      text: parseFloat(getComputedStyle(document.body).fontSize),
      headings: [...document.querySelectorAll('h1, h2')].map((h) => parseFloat(getComputedStyle(h).fontSize)),
      examples: [...document.querySelectorAll('pre')].map((pre) => pre.textContent),
    }));
    assert.equal(seen.width, 390, 'the page scrolls sideways');
    for (const size of seen.headings) {
      assert.ok(size <= 1.3 * seen.text, `a heading of ${size}px over text of ${seen.text}px`);
    }
    const commands = seen.examples.join('\n').split('\n').filter((line) => line.includes('tolvaran'));
    assert.ok(commands.some((line) => line.startsWith('C:\\>tolvaran.exe ')));
    for (const line of commands) {
      assert.doesNotMatch(line, /^\$ |\//, `not as Windows types it: ${line}`);
    }
  } finally {
    await browser.close();
  }
});
