// Readers that are not ours read what the converter writes: three.js's
// OBJLoader, STLLoader, PLYLoader and GLTFLoader, under Node, read the
// native converter's output of every conversion of tests/conversions.tsv
// that gives one, in every format they read, with the counts the
// converter's report gives: as many triangles as the STL holds (each
// polygon of n vertices is n - 2 of them), the vertices of every object
// where the reader keeps them shared, and the names of the objects with
// polygons in the OBJ (OBJLoader makes no mesh of vertices alone).
// PLYLoader reads faces of 3 and 4 vertices only (of a larger one it makes
// no sense): it reads the outputs whose polygons are all such, as the OBJ
// written beside it says (assimp reads the others), and of a file without
// faces it keeps the vertices.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OBJLoader } from 'three/addons/loaders/OBJLoader.js';
import { PLYLoader } from 'three/addons/loaders/PLYLoader.js';
import { STLLoader } from 'three/addons/loaders/STLLoader.js';
import { conversionFiles, conversionRows, freshFolder, required } from './common.mjs';

// GLTFLoader tells of its progress by the browser's ProgressEvent, which
// Node lacks.
globalThis.ProgressEvent ??= class ProgressEvent extends Event {
  constructor(type, init = {}) {
    super(type);
    Object.assign(this, init);
  }
};

const nativeConvert = required('TOLVARAN_NATIVE_CONVERT');
const folder = conversionFiles(freshFolder('readers', 'files'), required('TOLVARAN_NATIVE'));
mkdirSync(join(folder, 'out'));

const bufferOf = (file) => {
  const bytes = readFileSync(file);
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
};
const trianglesOf = (geometry) => (geometry.index ? geometry.index.count : geometry.attributes.position.count) / 3;

// Each format three.js reads, with the words that ask for it.
const outputs = [
  ['obj', []],
  ['stl', []],
  ['ply', []],
  ['ply', ['--ascii']],
  ['gltf', []],
  ['glb', []],
];

function convert(row, format, extra, suffix) {
  const options = row.options.filter((word) => word !== '--ascii' && word !== '--json');
  const output = join('out', `${row.name}${suffix}.${format}`);
  const run = spawnSync(nativeConvert, [...options, ...extra, '--json', row.input, output], { cwd: folder, encoding: 'utf8' });
  assert.equal(run.status, 0, `${row.name} to ${format}: ${run.stderr}`);
  return { file: join(folder, output), report: JSON.parse(run.stderr.slice(run.stderr.lastIndexOf('\n{') + 1)) };
}

// Whether every polygon of an OBJ file has 3 or 4 vertices.
function smallFacesOnly(objFile) {
  return readFileSync(objFile, 'utf8')
    .split('\n')
    .filter((line) => line.startsWith('f '))
    .every((line) => [3, 4].includes(line.trim().split(/\s+/).length - 1));
}

const rows = conversionRows().filter(
  (row) => row.status === 0 && !row.stdin && row.output !== '-' && existsSync(join(folder, row.input)) &&
    !row.options.includes('--help') && !row.options.includes('--to'),
);

test('three.js reads every output with the converter\'s counts', async (t) => {
  for (const row of rows) {
    await t.test(row.name, async () => {
      const stl = convert(row, 'stl', [], '');
      const triangles = new DataView(bufferOf(stl.file)).getUint32(80, true);
      const objects = stl.report.objects;
      const vertices = objects.reduce((sum, o) => sum + o.vertices, 0);
      const obj = convert(row, 'obj', [], '').file;
      for (const [format, extra] of outputs) {
        const what = `${row.name} as ${format} ${extra.join(' ')}`;
        const { file } = format === 'stl' ? stl : format === 'obj' ? { file: obj } : convert(row, format, extra, extra.join(''));
        if (format === 'obj') {
          const group = new OBJLoader().parse(readFileSync(file, 'utf8'));
          const meshes = group.children.filter((child) => child.isMesh);
          assert.deepEqual(meshes.map((mesh) => mesh.name), objects.filter((o) => o.polygons > 0).map((o) => o.name), what);
          assert.equal(meshes.reduce((sum, mesh) => sum + trianglesOf(mesh.geometry), 0), triangles, what);
        } else if (format === 'stl') {
          assert.equal(trianglesOf(new STLLoader().parse(bufferOf(file))), triangles, what);
        } else if (format === 'ply') {
          if (!smallFacesOnly(obj)) {
            continue;
          }
          const geometry = new PLYLoader().parse(bufferOf(file));
          if (triangles === 0) {
            assert.equal(geometry.attributes.position.count, vertices, what);
          } else {
            assert.equal(trianglesOf(geometry), triangles, what);
          }
          if (geometry.index) {
            assert.equal(geometry.attributes.position.count, vertices, what);
          }
        } else {
          const gltf = await new GLTFLoader().parseAsync(bufferOf(file), '');
          const positions = new Set();
          let read = 0;
          gltf.scene.traverse((node) => {
            // An object without polygons is written as points.
            if (node.isMesh || node.isPoints) {
              positions.add(node.geometry.attributes.position);
            }
            if (node.isMesh) {
              read += trianglesOf(node.geometry);
            }
          });
          assert.equal(read, triangles, what);
          assert.equal([...positions].reduce((sum, p) => sum + p.count, 0), vertices, what);
        }
      }
    });
  }
});
