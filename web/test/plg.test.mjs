// The tests' own PLG reader on the tool's golden files and on broken text
// (what the browser tests expect of a fixture comes from it, so it must read
// the file exactly), and the page's mesh made from an object as the checker
// gives it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { lookOrder, meshOf } from '../site/lib/mesh.js';
import { polygonOf, readPlg } from './plg-reader.mjs';
import { decodeSurface, linearColour } from '../site/lib/surface.js';

const fixture = (name) => readFileSync(new URL(`../../tests/fixtures/${name}`, import.meta.url));

test('reads the worked example exactly', () => {
  const cap = readPlg(fixture('cap.plg'));
  assert.equal(cap.name, 'cap');
  assert.equal(cap.vertexCount, 10);
  assert.equal(cap.polygonCount, 12);
  assert.deepEqual(Array.from(cap.vertices.subarray(0, 12)), [86, 49, 0, 0, 49, 85, -85, 49, 0, 0, 49, -85]);
  assert.deepEqual(Array.from(cap.vertices.subarray(24)), [0, 200, 0, 0, 0, 0]);
  assert.deepEqual(polygonOf(cap, 0), { color: 7, indices: [9, 1, 0] });
  assert.deepEqual(polygonOf(cap, 7), { color: 7, indices: [0, 4, 7, 3] });
  assert.deepEqual(polygonOf(cap, 11), { color: 7, indices: [8, 7, 4] });
});

test('reads the usage example: every count and the last polygon', () => {
  const ball = readPlg(fixture('ball.plg'));
  assert.equal(ball.vertices.length, 422 * 3);
  assert.equal(ball.polygonCount, 450);
  assert.deepEqual(polygonOf(ball, 449), { color: 10, indices: [420, 419, 390] });
});

test('reads every name the tool writes: white space to Unicode is part of the name', () => {
  const cap = fixture('cap.plg').toString('utf8');
  for (const name of ['\u00a0', '\u2028', '\ufeff#ball', 'ball\u3000', 'x\u2029']) {
    const text = cap.replace('\r\ncap 10 12\r\n', `\r\n${name} 10 12\r\n`);
    const read = readPlg(new TextEncoder().encode(text));
    assert.equal(read.name, name, JSON.stringify(name));
    assert.equal(read.vertexCount, 10);
    assert.equal(read.polygonCount, 12);
    assert.equal(read.sizes.length, 12);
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
    ['s 1 0\r\n1 x 3\r\n', /line 2: vertex 0 is not a list of numbers/],
    ['s 1 0\r\n1 2 3x\r\n', /not a list of numbers/],
    // Real numbers as other writers write them, and nothing else.
    ['s 1 0\r\n1.2.3 0 0\r\n', /vertex 0 is not a list of numbers/],
    ['s 1 0\r\n1e 0 0\r\n', /vertex 0 is not a list of numbers/],
    ['s 1 0\r\n. 0 0\r\n', /vertex 0 is not a list of numbers/],
    ['s 1 0\r\n0x10 0 0\r\n', /vertex 0 is not a list of numbers/],
    ['s 1 0\r\n1e+ 0 0\r\n', /vertex 0 is not a list of numbers/],
    // Hex only for a surface value, unsigned, with digits.
    ['s 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n0x 3 0 1 2\r\n', /polygon 0 is not a list of numbers/],
    ['s 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n0x1G 3 0 1 2\r\n', /polygon 0 is not a list of numbers/],
    ['s 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n-0x10 3 0 1 2\r\n', /polygon 0 is not a list of numbers/],
    ['s 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n1.5 3 0 1 2\r\n', /polygon 0 is not a list of numbers/],
    ['s 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n7 0x3 0 1 2\r\n', /polygon 0 is not a list of numbers/],
    ['s 3 1\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n7 3 0 1.0 2\r\n', /polygon 0 is not a list of numbers/],
    ['s 1.0 0\r\n', /the counts are not counts/],
    ['s 1 0\r\n1 2 3 4\r\n', /has 4 coordinates/],
    ['s x 0\r\n', /the counts are not counts/],
    ['s 1 1\r\n1 2 3\r\n7 3 0 0 -1\r\n', /names a vertex that does not exist/],
    ['s 2 0\r\n1 2 3\r\n', /the file ends early, at line 3/],
  ];
  for (const [text, message] of cases) {
    assert.throws(() => readPlg(new TextEncoder().encode(text)), message, JSON.stringify(text));
  }
});

test('reads fields between blanks and TABs, comments and empty lines anywhere', () => {
  const text = '#c\r\n\r\n  s\t2 1  \r\n# v\r\n1 -2 +3 \t #0\r\n\t4 5 6#1\r\n\r\n7 3 0 1 0\r\n';
  const read = readPlg(new TextEncoder().encode(text));
  assert.equal(read.name, 's');
  assert.deepEqual(Array.from(read.vertices), [1, -2, 3, 4, 5, 6]);
  assert.deepEqual(polygonOf(read, 0), { color: 7, indices: [0, 1, 0] });
});

test('reads other writers\' objects: LF lines, real coordinates, hex surface values, polygons of five', () => {
  const box = readPlg(readFileSync(new URL('fixtures/box.plg', import.meta.url)));
  assert.equal(box.name, 'box');
  assert.deepEqual(Array.from(box.vertices.subarray(3, 15)), [1, 0, 0, 1, 2, 0, 0, 2, 0, 0, 0, 3]);
  assert.deepEqual(Array.from(box.vertices.subarray(18)), [1, 1.25, 3, 0, 2, 3, 0.5, 2, 3, 1, 2, 1.5]);
  assert.deepEqual(Array.from(box.colors), [0x09c0, 0x0ec0, 0x0bc0, 0x01c0, 0x04c0, 1728, 0x00ff]);
  assert.deepEqual(polygonOf(box, 3), { color: 0x01c0, indices: [5, 6, 9, 2, 1] });
  // Each notation of a coordinate and of a surface value, alone on its line.
  for (const [coordinate, value] of [['-2e3', -2000], ['+.25', 0.25], ['1E-2', 0.01], ['7.', 7], ['-0.0', -0], ['12', 12]]) {
    const read = readPlg(new TextEncoder().encode(`s 1 0\n${coordinate} 0 0 #0\n`));
    assert.equal(read.vertices[0], Math.fround(value), coordinate);
  }
  for (const [written, value] of [['0x8000', 32768], ['0XFFFF', 65535], ['0x1f0a', 0x1f0a], ['-32768', -32768], ['+7', 7], ['0x0', 0]]) {
    const read = readPlg(new TextEncoder().encode(`s 3 1\n0 0 0\n1 0 0\n0 1 0\n${written} 3 0 1 2\n`));
    assert.equal(read.colors[0], value, written);
  }
});

test('the mesh: each polygon as a fan of triangles, each edge once, and the kind of shape', () => {
  const cap = readPlg(fixture('cap.plg'));
  const mesh = meshOf(cap.geometry);
  assert.equal(mesh.kind, 'solid');
  // 8 triangles and 4 quadrilaterals: 8 + 4 * 2 triangles; V + F - 2 edges.
  assert.equal(mesh.triangles.length, 16 * 3);
  assert.equal(mesh.edges.length / 2, 10 + 12 - 2);
  assert.deepEqual(Array.from(mesh.triangles.subarray(0, 3)), [9, 1, 0]);
  // Polygon 7, the quadrilateral 0 4 7 3, after 4 triangles and 3
  // quadrilaterals: 0 4 7 and 0 7 3, its winding kept.
  const quad = Array.from(mesh.triangles.subarray(10 * 3, 10 * 3 + 6));
  assert.deepEqual(quad, [0, 4, 7, 0, 7, 3]);
  const pairs = new Set();
  for (let i = 0; i < mesh.edges.length; i += 2) {
    const [a, b] = [mesh.edges[i], mesh.edges[i + 1]];
    pairs.add(`${Math.min(a, b)}-${Math.max(a, b)}`);
  }
  assert.equal(pairs.size, mesh.edges.length / 2, 'an edge twice');
  for (const edge of ['0-4', '4-7', '3-7', '0-3', '1-9', '0-1']) {
    assert.ok(pairs.has(edge), `the edge ${edge} is missing`);
  }
  assert.ok(!pairs.has('0-7'), 'a diagonal drawn as an edge');

  const kinds = [
    ['t 3 1\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n1 3 0 1 2\r\n', 'point'],
    ['t 3 1\r\n0 0 0\r\n0 5 0\r\n3 7 1\r\n1 4 0 1 1 2\r\n', 'no-area'],
    ['t 3 1\r\n0 0 0\r\n0 5 0\r\n3 7 0\r\n1 3 0 1 2\r\n', 'flat'],
    ['t 3 1\r\n0 0 0\r\n0 5 0\r\n3 7 1\r\n1 3 0 1 2\r\n', 'solid'],
  ];
  for (const [text, kind] of kinds) {
    assert.equal(meshOf(readPlg(new TextEncoder().encode(text)).geometry).kind, kind, text);
  }
  // The checker reads polygons of one and two vertices too (warnings, not
  // errors): they have no area, and no triangle.
  const xyz = Float64Array.of(0, 0, 0, 0, 5, 0, 3, 7, 1);
  for (const [starts, indices, kind, triangles] of [
    [[0, 2, 5], [0, 1, 0, 1, 2], 'no-area', 1],
    [[0, 1], [2], 'no-area', 0],
    [[0, 3], [0, 1, 2], 'solid', 1],
  ]) {
    const geometry = { xyz, polygonStarts: Uint32Array.from(starts), indices: Uint16Array.from(indices), surfaces: new Uint16Array(starts.length - 1) };
    const mesh = meshOf(geometry);
    assert.equal(mesh.kind, kind, `polygons ${starts}`);
    assert.equal(mesh.triangles.length, 3 * triangles, `polygons ${starts}`);
    assert.equal(mesh.corners.length, 9 * triangles, `polygons ${starts}`);
  }
});

test('the view\'s surface: each triangle\'s own corners with z negated, in its polygon\'s colour, grouped by kind', () => {
  // A lit polygon first, then a fixed one: the fixed kind's group comes first.
  const text = 't 4 2\n0 0 0\n1 0 0\n0 1 2\n1 1 2\n0x1180 3 0 1 2\n0x0280 3 1 3 2\n';
  const mesh = meshOf(readPlg(new TextEncoder().encode(text)).geometry);
  assert.deepEqual(Array.from(mesh.vertices), [0, 0, 0, 1, 0, 0, 0, 1, -2, 1, 1, -2]);
  assert.deepEqual(mesh.groups, [
    { look: lookOrder.indexOf('fixed'), start: 0, count: 3 },
    { look: lookOrder.indexOf('cosine'), start: 3, count: 3 },
  ]);
  assert.deepEqual(Array.from(mesh.corners), [1, 0, 0, 1, 1, -2, 0, 1, -2, 0, 0, 0, 1, 0, 0, 0, 1, -2]);
  const tint = (value) => linearColour(decodeSurface(value)).map(Math.fround);
  assert.deepEqual(Array.from(mesh.tints), [...Array(3).fill(tint(0x0280)).flat(), ...Array(3).fill(tint(0x1180)).flat()]);
});
