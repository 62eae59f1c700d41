// README's picture of the page, docs/web.png, and what it shows: the page's
// sections and controls as seen when the picture was made, kept in the
// picture itself (a PNG text chunk named 'tolvaran-sections'). screenshot.mjs
// makes both; page-view.test.mjs holds the page as it is to them, so that a
// changed page fails until the picture is made again.
import { crc32 } from 'node:zlib';

const keyword = 'tolvaran-sections';
const viewport = { width: 1280, height: 1000 };

// The page as the picture shows it, in a new context of `browser` (a
// playwright chromium) on `siteUrl`: the usage example run and drawn in the
// default view. Close its context when done.
export async function openPicturedPage(browser, siteUrl) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(`${siteUrl}index.html`);
  await page.waitForFunction(() => Number(document.getElementById('result').dataset.runs ?? 0) >= 1, null, { timeout: 30000 });
  return page;
}

// What the page shows: each visible heading, legend, label and button, with
// its words, in the page's order.
export function sectionsOf(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('h1, h2, h3, h4, legend, label, button')]
      .filter((element) => element.getClientRects().length > 0)
      .map((element) => `${element.localName}: ${element.textContent.replace(/\s+/g, ' ').trim()}`),
  );
}

// `png` with `sections` in a text chunk after its header chunk.
export function withSections(png, sections) {
  const data = Buffer.from(`${keyword}\0${JSON.stringify(sections)}`, 'latin1');
  const type = Buffer.from('tEXt', 'latin1');
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  type.copy(chunk, 4);
  data.copy(chunk, 8);
  chunk.writeUInt32BE(crc32(Buffer.concat([type, data])), 8 + data.length);
  const headerEnd = 8 + 12 + png.readUInt32BE(8); // the signature, then IHDR
  return Buffer.concat([png.subarray(0, headerEnd), chunk, png.subarray(headerEnd)]);
}

// The sections `png` says it shows, or null where it says none.
export function sectionsIn(png) {
  for (let at = 8; at + 12 <= png.length; ) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    if (type === 'tEXt') {
      const text = png.toString('latin1', at + 8, at + 8 + length);
      if (text.startsWith(`${keyword}\0`)) {
        return JSON.parse(text.slice(keyword.length + 1));
      }
    }
    at += 12 + length;
  }
  return null;
}
