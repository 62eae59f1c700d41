// The README's picture of the page: the built site served from 127.0.0.1,
// opened in Debian's chromium at 1280 px, the usage example run and drawn
// in the default view, the whole page saved as a PNG.
//   node web/screenshot.mjs [--site build/web/site] [--out docs/web.png]
import { parseArgs } from 'node:util';
import { chromium } from 'playwright-core';
import { launchChromium } from './test/common.mjs';
import { serve } from './test/server.mjs';

const { values } = parseArgs({
  options: { site: { type: 'string', default: 'build/web/site' }, out: { type: 'string', default: 'docs/web.png' } },
});
const site = await serve(values.site);
const browser = await launchChromium(chromium);
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
  await page.goto(`${site.url}index.html`);
  await page.waitForFunction(() => Number(document.getElementById('result').dataset.runs ?? 0) >= 1);
  await page.screenshot({ path: values.out, fullPage: true });
  console.log(`screenshot: ${values.out}`);
} finally {
  await browser.close();
  await site.close();
}
