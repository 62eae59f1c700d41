// README's picture of the page: the built site served from 127.0.0.1,
// opened in Debian's chromium at 1280 px, the usage example run and drawn
// in the default view, the whole page saved as a PNG that names the
// sections and controls it shows (test/picture.mjs): page-view.test.mjs
// fails when the page no longer shows those, until this is run again.
//   node web/screenshot.mjs [--site build/web/site] [--out docs/web.png]
import { writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { chromium } from 'playwright-core';
import { launchChromium } from './test/common.mjs';
import { openPicturedPage, sectionsOf, withSections } from './test/picture.mjs';
import { serve } from './test/server.mjs';

const { values } = parseArgs({
  options: { site: { type: 'string', default: 'build/web/site' }, out: { type: 'string', default: 'docs/web.png' } },
});
const site = await serve(values.site);
const browser = await launchChromium(chromium);
try {
  const page = await openPicturedPage(browser, site.url);
  const png = await page.screenshot({ fullPage: true });
  writeFileSync(values.out, withSections(png, await sectionsOf(page)));
  console.log(`screenshot: ${values.out}`);
} finally {
  await browser.close();
  await site.close();
}
