// The page's PLG reader on the tool's golden files and on broken text: the
// page draws what it reads, so the reader must read the file exactly.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { readPlg } from '../site/plg.js';

const fixture = (name) => readFileSync(new URL(`../../tests/fixtures/${name}`, import.meta.url));

test('reads the worked example exactly', () => {
  const cap = readPlg(fixture('cap.plg'));
  assert.equal(cap.name, 'cap');
  assert.equal(cap.vertexCount, 10);
  assert.equal(cap.polygonCount, 12);
  assert.deepEqual(Array.from(cap.vertices.subarray(0, 12)), [86, 49, 0, 0, 49, 85, -85, 49, 0, 0, 49, -85]);
  assert.deepEqual(Array.from(cap.vertices.subarray(24)), [0, 200, 0, 0, 0, 0]);
  assert.deepEqual(cap.polygons[0], { color: 7, indices: [9, 1, 0] });
  assert.deepEqual(cap.polygons[7], { color: 7, indices: [0, 4, 7, 3] });
  assert.deepEqual(cap.polygons[11], { color: 7, indices: [8, 7, 4] });
});

test('reads the usage example: every count and the last polygon', () => {
  const ball = readPlg(fixture('ball.plg'));
  assert.equal(ball.vertices.length, 422 * 3);
  assert.equal(ball.polygons.length, 450);
  assert.deepEqual(ball.polygons[449], { color: 10, indices: [420, 419, 390] });
});

test('reads every name the tool writes: white space to Unicode is part of the name', () => {
  const cap = fixture('cap.plg').toString('utf8');
  for (const name of ['\u00a0', '\u2028', '\ufeff#ball', 'ball\u3000', 'x\u2029']) {
    const text = cap.replace('\r\ncap 10 12\r\n', `\r\n${name} 10 12\r\n`);
    const read = readPlg(new TextEncoder().encode(text));
    assert.equal(read.name, name, JSON.stringify(name));
    assert.equal(read.vertexCount, 10);
    assert.equal(read.polygons.length, 12);
  }
});

test('refuses text that is not an object, naming the line', () => {
  const cases = [
    ['', /ends early/],
    ['#only a comment\r\n', /ends early/],
    ['s 1\r\n', /a name and two counts/],
    ['s 1 0\r\n1 2\r\n', /has 2 coordinates/],
    ['s 1 1\r\n1 2 3\r\n7 3 0 0\r\n', /line 3: polygon 0 does not hold/],
    ['s 1 1\r\n1 2 3\r\n7 3 0 0 1\r\n', /names a vertex that does not exist/],
    ['s 1 0\r\n1 x 3\r\n', /not a list of integers/],
  ];
  for (const [text, message] of cases) {
    assert.throws(() => readPlg(new TextEncoder().encode(text)), message, JSON.stringify(text));
  }
});
