// Faults the page once had, each a case run the same way in chromium
// (page-states.test.mjs) and in Firefox (firefox.test.mjs): a probe that runs
// in the page, on the page as a user has it (its address `query`), and a
// check of what it gives. The probes drive the page through its own
// controls with probeKit's helpers, which each page is given before it loads.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const base64 = (bytes) => Buffer.from(bytes).toString('base64');
const box = readFileSync(new URL('fixtures/box.plg', import.meta.url));
const ball = readFileSync(new URL('../../tests/fixtures/ball.plg', import.meta.url));
// The tool's usage example with its object name's 'a' made a byte that is
// not UTF-8: the checker still knows it for the tool's output.
const ballNotUtf8 = Buffer.from(ball.toString('latin1').replace('ball', 'b\xffll'), 'latin1');
// A sound triangle, then one whose last index is out of range.
const oneBad = 'good 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n10 3 0 1 2\r\nbad 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n10 3 0 1 7\r\n';
const rtlName = '\u202Eevil.plg';
const longName = `${'n'.repeat(10000)}.plg`;
// The page's elements that hold nothing but a text it did not write.
const wholeForeign = '#stdout, #stderr, #head, #file-summary, #file-heading, #summary-message, button.finding';

// Given to each page before its scripts run, as self.tolvaranKit; the
// canvas is kept readable after each frame (view.js reads
// self.tolvaranKeepDrawing).
export function probeKit() {
  self.tolvaranKeepDrawing = true;
  const $ = (id) => document.getElementById(id);
  const until = async (done, what) => {
    const start = Date.now();
    while (!done()) {
      if (Date.now() - start > 30000) {
        throw new Error(`waited 30 s for ${what}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  const runs = () => Number($('result').dataset.runs ?? 0);
  const opened = () => Number($('opening').dataset.opened ?? 0);
  self.tolvaranKit = {
    $,
    until,
    ready: () => until(() => runs() >= 1, 'the first run'),
    // A file dropped on the page, read and shown.
    async drop(name, bytes) {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name));
      const before = opened();
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      await until(() => opened() > before, `${name} to be opened`);
    },
    // A field typed into, as a user changes it.
    type(id, value) {
      $(id).value = value;
      $(id).dispatchEvent(new Event('input', { bubbles: true }));
    },
    async submit(values) {
      for (const [id, value] of Object.entries(values)) {
        this.type(id, value);
      }
      const before = runs();
      $('run').click();
      await until(() => runs() > before, 'the run');
    },
    async exportAs(format) {
      const note = $('export-note');
      $(`export-${format}`).click();
      await until(() => note.textContent !== '' && $('exports').getAttribute('aria-busy') === 'false', `the ${format} export`);
      return note.textContent;
    },
    shown: (id) => !$(id).hidden && $(id).getClientRects().length > 0,
  };
}

export const faultCases = [
  {
    what: "a right-to-left override in a file's name turns none of the page's words",
    arg: { name: rtlName, bytes: base64(box), wholeForeign },
    probe: async ({ name, bytes, wholeForeign }) => {
      const kit = self.tolvaranKit;
      await kit.drop(name, bytes);
      await kit.exportAs('obj');
      // Each text that holds the override, with the text of the nearest
      // element around it that isolates its direction.
      const found = [];
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.data.includes('\u202E')) {
          continue;
        }
        let around = node.parentElement;
        while (around && around.localName !== 'bdi' && !/isolate|plaintext/.test(getComputedStyle(around).unicodeBidi)) {
          around = around.parentElement;
        }
        found.push({
          in: node.parentElement.id || node.parentElement.localName,
          isolating: around ? around.textContent : null,
          whole: around !== null && around.matches(wholeForeign),
        });
      }
      return found;
    },
    check: (found, { arg }) => {
      assert.ok(found.length >= 4, `the name is shown in only ${found.length} places`);
      for (const place of found) {
        // Isolated on its own (the file's name, or its export's and its
        // MTL's), or in an
        // element that holds only the checker's or the tool's text: the
        // page's words are outside the isolation.
        const alone = [arg.name, arg.name.replace(/\.plg$/, '.obj'), arg.name.replace(/\.plg$/, '.mtl')].includes(place.isolating);
        assert.ok(alone || place.whole, `in ${place.in}: ${JSON.stringify(place.isolating)}`);
      }
    },
  },
  {
    what: "a file name and an object name of 10,000 characters wrap, never widening the page",
    arg: { name: longName, bytes: base64(box) },
    probe: async ({ name, bytes }) => {
      const kit = self.tolvaranKit;
      await kit.drop(name, bytes);
      await kit.exportAs('stl');
      const opened = document.documentElement.scrollWidth;
      await kit.submit({ objname: 'o'.repeat(10000) });
      await kit.exportAs('stl');
      return { opened, run: document.documentElement.scrollWidth, width: document.documentElement.clientWidth };
    },
    check: ({ opened, run, width }) => {
      assert.ok(opened <= width, `opened: the page is ${opened} px wide in a ${width} px window`);
      assert.ok(run <= width, `run: the page is ${run} px wide in a ${width} px window`);
    },
  },
  {
    what: 'a file with one bad object says which object it left out of the view and the exports, and why',
    arg: { name: 'one-bad.plg', bytes: base64(oneBad) },
    probe: async ({ name, bytes }) => {
      const kit = self.tolvaranKit;
      await kit.drop(name, bytes);
      return { shown: kit.shown('file-left-out'), text: kit.$('file-left-out').textContent };
    },
    check: (got) => {
      assert.deepEqual(got, {
        shown: true,
        text: "The view and the exports leave out 1 object, as it has errors: object 2 'bad' (line 6): index 7 is out of range: the object has 3 vertices (0 to 2).",
      });
    },
  },
  {
    what: "an inward object's exports say they face inward, as the file does",
    arg: null,
    probe: async () => {
      const kit = self.tolvaranKit;
      await kit.submit({ radius: '-300' });
      const lead = kit.$('exports-facing').textContent;
      return { lead, note: await kit.exportAs('obj') };
    },
    check: ({ lead, note }) => {
      assert.match(lead, /, facing inward, as the file does/);
      assert.match(note, /^ball\.obj: \d+ bytes, facing inward, as the file does/);
      assert.doesNotMatch(`${lead} ${note}`, /outward/);
    },
  },
  {
    what: "a tool's file whose object name is not UTF-8 says the form cannot give the tool its bytes",
    arg: { name: 'b-ll.plg', bytes: base64(ballNotUtf8) },
    probe: async ({ name, bytes }) => {
      const kit = self.tolvaranKit;
      await kit.drop(name, bytes);
      return { shown: kit.shown('file-identity'), text: kit.$('identity-words').textContent };
    },
    check: ({ shown, text }) => {
      assert.equal(shown, true);
      assert.match(text, /its object name is not UTF-8: a form holds text, so the page cannot give the tool those bytes/);
    },
  },
  {
    what: "the last run's status line goes when the form changes, and when a file's arguments are put in it",
    arg: { name: 'ball.plg', bytes: base64(ball) },
    probe: async ({ name, bytes }) => {
      const kit = self.tolvaranKit;
      const seen = [kit.shown('summary')];
      kit.type('lat', '16');
      seen.push(kit.shown('summary'));
      await kit.submit({});
      seen.push(kit.shown('summary'));
      await kit.drop(name, bytes);
      kit.$('identity-fill').click();
      seen.push(kit.shown('summary'));
      return seen;
    },
    check: (seen) => assert.deepEqual(seen, [true, false, true, false], 'shown: after a run, a change, a run, a filled form'),
  },
  {
    what: "an address value that is not UTF-8 (%FF) is said not to reach the tool as the address says",
    query: '?objname=b%FFll',
    arg: null,
    probe: async () => {
      const kit = self.tolvaranKit;
      const first = { shown: kit.shown('address-note'), text: kit.$('address-note').textContent };
      kit.type('objname', 'ball');
      return { first, edited: kit.shown('address-note') };
    },
    check: ({ first, edited }) => {
      assert.deepEqual(first, {
        shown: true,
        text: "The address's objname is not UTF-8 text once its %-escapes are read: the page gives the tool U+FFFD (EF BF BD) in place of each byte it cannot read, not the address's bytes.",
      });
      assert.equal(edited, false, 'the note stays once the field is edited');
    },
  },
  {
    what: 'the usage example, colour 10 (a fixed colour), shows more than one tone inside its outline',
    arg: null,
    probe: async () => {
      const kit = self.tolvaranKit;
      if (kit.shown('view-problem')) {
        return { view: false };
      }
      const canvas = kit.$('view');
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      const context = copy.getContext('2d');
      context.drawImage(canvas, 0, 0);
      const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
      // The silhouette (not the background), its centre and the radius of a
      // disc of its area; then the lightness of every pixel well inside it.
      const inside = [];
      let count = 0;
      let sumX = 0;
      let sumY = 0;
      const away = (i) => Math.abs(pixels[i] - 15) + Math.abs(pixels[i + 1] - 20) + Math.abs(pixels[i + 2] - 27);
      for (let i = 0; i < pixels.length; i += 4) {
        if (away(i) > 24) {
          count++;
          sumX += (i / 4) % copy.width;
          sumY += Math.floor(i / 4 / copy.width);
        }
      }
      const [cx, cy, r] = [sumX / count, sumY / count, Math.sqrt(count / Math.PI)];
      for (let i = 0; i < pixels.length; i += 4) {
        const [x, y] = [(i / 4) % copy.width, Math.floor(i / 4 / copy.width)];
        if (Math.hypot(x - cx, y - cy) < 0.8 * r) {
          inside.push(pixels[i] + pixels[i + 1] + pixels[i + 2]);
        }
      }
      return { view: true, silhouette: count, tones: new Set(inside).size, darkest: Math.min(...inside), lightest: Math.max(...inside) };
    },
    check: (got, { engine }) => {
      if (!got.view) {
        assert.equal(engine, 'firefox', 'only headless Firefox may have no WebGL');
        return;
      }
      assert.ok(got.silhouette > 0, 'nothing drawn');
      assert.ok(got.lightest - got.darkest >= 60, `one tone inside the outline: ${JSON.stringify(got)}`);
    },
  },
];

// Runs `fault`, one of faultCases, in a page of its own that `open(query)`
// gives with probeKit installed: { evaluate(fn, arg), close() }. `engine`
// is 'chromium' or 'firefox'.
export async function runFault(fault, open, engine) {
  const page = await open(fault.query ?? '');
  try {
    await page.evaluate(() => self.tolvaranKit.ready());
    const got = await page.evaluate(fault.probe, fault.arg);
    fault.check(got, { arg: fault.arg, engine });
  } finally {
    await page.close();
  }
}
