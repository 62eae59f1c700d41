// Surface values as the page decodes, words and colours them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { rightHanded } from '../site/lib/frame.js';
import { background, decodeSurface, neutral, surfaceColour, surfaceUses, surfaceWords } from '../site/lib/surface.js';

test('each field of the 16 bits is read where it lies, whatever the notation of the value', () => {
  const words = ['hex', 'decimal', 'kind', 'hue', 'level'];
  const cases = [
    [10, ['0x000A', '10', 'fixed', '0 grey', 'brightness 10']],
    [0, ['0x0000', '0', 'fixed', '0 grey', 'brightness 0']],
    [0x0fff, ['0x0FFF', '4095', 'fixed', '15 rose', 'brightness 255']],
    [0x11c2, ['0x11C2', '4546', 'lit by angle (cosine)', '1 red', 'shade 194']],
    [0x2a80, ['0x2A80', '10880', 'metallic', '10 azure', 'shade 128']],
    [0x3380, ['0x3380', '13184', 'glass', '3 amber', 'shade 128']],
    [0x4105, ['0x4105', '16645', 'fixed; reserved bit set', '1 red', 'brightness 5']],
    [0x7e01, ['0x7E01', '32257', 'glass; reserved bit set', '14 magenta', 'shade 1']],
    [0x8000, ['0x8000', '32768 (-32768)', 'mapped: an entry of a surface map, no colour of its own', '-', '-']],
    [-32768, ['0x8000', '32768 (-32768)', 'mapped: an entry of a surface map, no colour of its own', '-', '-']],
    [0xffff, ['0xFFFF', '65535 (-1)', 'mapped: an entry of a surface map, no colour of its own; reserved bit set', '-', '-']],
    [-1, ['0xFFFF', '65535 (-1)', 'mapped: an entry of a surface map, no colour of its own; reserved bit set', '-', '-']],
    [0x1000a, ['0x000A', '10', 'fixed', '0 grey', 'brightness 10']],
  ];
  for (const [value, want] of cases) {
    const got = surfaceWords(decodeSurface(value));
    assert.deepEqual(words.map((key) => got[key]), want, String(value));
  }
});

// WCAG's relative luminance of an sRGB colour (components 0 to 1).
function luminance(rgb) {
  const [r, g, b] = rgb.map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
const dark = background.map((c) => c / 255);

test('every hue at every brightness stands out from the background, lighter as brightness grows', () => {
  for (let hue = 0; hue < 16; hue++) {
    let last = -1;
    for (let level = 0; level < 256; level++) {
      const rgb = surfaceColour(decodeSurface((hue << 8) | level));
      assert.ok(rgb.every((c) => c >= 0 && c <= 1), `hue ${hue}, brightness ${level}: ${rgb}`);
      assert.ok(contrast(rgb, dark) >= 3, `hue ${hue}, brightness ${level}: contrast ${contrast(rgb, dark)}`);
      assert.ok(luminance(rgb) > last, `hue ${hue}: brightness ${level} is not lighter than ${level - 1}`);
      last = luminance(rgb);
    }
  }
  // The kind of surface changes how it is lit, not its colour.
  for (const kind of [1, 2, 3]) {
    assert.deepEqual(surfaceColour(decodeSurface((kind << 12) | 0x0580)), surfaceColour(decodeSurface(0x0580)));
  }
});

test('the hues are told apart, hue 0 is grey and a mapped value neutral', () => {
  const middle = Array.from({ length: 16 }, (_, hue) => surfaceColour(decodeSurface((hue << 8) | 128)));
  for (let a = 0; a < 16; a++) {
    for (let b = a + 1; b < 16; b++) {
      const distance = Math.hypot(...middle[a].map((c, k) => c - middle[b][k]));
      assert.ok(distance > 0.08, `hues ${a} and ${b} are ${distance} apart`);
    }
  }
  const [r, g, b] = middle[0];
  assert.ok(Math.abs(r - g) < 1e-9 && Math.abs(g - b) < 1e-9, `hue 0 is ${middle[0]}`);
  for (const value of [0x8000, 0x81ff, 0xffff]) {
    assert.deepEqual(surfaceColour(decodeSurface(value)), neutral.map((c) => c / 255), String(value));
  }
});

test('the legend counts each value once, in the order of its bits, and what is past its last row', () => {
  const colors = Int32Array.from([10, 10, -32768, 32768, 0x8000, 7, 0x1000a]);
  const all = surfaceUses(colors);
  assert.deepEqual(all.uses.map(({ surface, count }) => [surface.bits, count]), [[7, 1], [10, 3], [0x8000, 3]]);
  assert.deepEqual(all.rest, { values: 0, polygons: 0 });
  const first = surfaceUses(colors, 1);
  assert.deepEqual(first.uses.map(({ surface, count }) => [surface.bits, count]), [[7, 1]]);
  assert.deepEqual(first.rest, { values: 2, polygons: 6 });
});

test('the right-handed frame turns z alone, and writes no -0', () => {
  const turned = rightHanded(Float32Array.from([1, 2, 3, -4.5, 0, 0, 0, -0, -7]));
  assert.deepEqual(Array.from(turned), [1, 2, -3, -4.5, 0, 0, 0, -0, 7]);
  assert.ok(!Object.is(turned[5], -0), 'a z of 0 became -0');
});
