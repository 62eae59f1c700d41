// The page's exports read back with three.js's own loaders (PLY by a reader of its own), and held to
// the PLG objects they came from: every node untransformed (a determinant
// of 1: nothing mirrored), each object's vertices the PLG's with z negated,
// every triangle facing outward, counter-clockwise seen from outside, so
// that a closed object's signed volume is positive.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OBJLoader } from 'three/addons/loaders/OBJLoader.js';
import { BufferAttribute, BufferGeometry } from 'three';
import { STLLoader } from 'three/addons/loaders/STLLoader.js';

import { freshFolder, required } from './common.mjs';

// three.js's FileLoader, which reads a .gltf's data: buffers, tells its
// progress by the browser's ProgressEvent, which Node lacks.
globalThis.ProgressEvent ??= class ProgressEvent extends Event {
  constructor(type, { lengthComputable = false, loaded = 0, total = 0 } = {}) {
    super(type);
    Object.assign(this, { lengthComputable, loaded, total });
  }
};

const arrayBufferOf = (bytes) => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);

// Each export format's loader, by its name in formats.js: a scene of
// nodes, or one geometry where the format holds a soup of triangles. A
// format of formats.js with none here fails site.test.mjs by its name,
// rather than read by another format's loader.
export const loaders = {
  glb: async (bytes) => (await new GLTFLoader().parseAsync(arrayBufferOf(bytes), '')).scene,
  gltf: async (bytes) => (await new GLTFLoader().parseAsync(Buffer.from(bytes).toString('utf8'), '')).scene,
  obj: (bytes) => new OBJLoader().parse(Buffer.from(bytes).toString('utf8')),
  ply: (bytes) => readPly(bytes),
  stl: (bytes) => new STLLoader().parse(arrayBufferOf(bytes)),
};

// The scene a file of `format` holds: its objects' world matrices, and its
// meshes, each with its name (its node's, in glTF), its vertex positions,
// its triangles as nine coordinates each and its materials.
export async function readExport(format, bytes) {
  const load = loaders[format];
  if (!load) {
    throw new Error(`web/test/exports.mjs has no loader for the export format '${format}'`);
  }
  const root = await load(bytes);
  if (root.isBufferGeometry) {
    return { matrices: [], meshes: [{ name: '', positions: root.attributes.position.array, triangles: trianglesOf(root) }] };
  }
  root.updateMatrixWorld(true);
  const matrices = [];
  const meshes = new Map();
  root.traverse((node) => {
    matrices.push({ name: node.name, elements: node.matrixWorld.elements });
    if (!node.isMesh) {
      return;
    }
    // glTF gives a node of several materials as a group of meshes, one per
    // material, sharing the node's vertices.
    const name = isGltf(format) && node.parent !== root ? node.parent.name : node.name;
    const mesh = meshes.get(name) ?? { name, positions: node.geometry.attributes.position.array, triangles: [], materials: [] };
    mesh.triangles.push(...trianglesOf(node.geometry));
    const { name: material, type, transparent, metalness } = node.material;
    mesh.materials.push({ name: material, type, transparent, metalness });
    meshes.set(name, mesh);
  });
  return { matrices, meshes: [...meshes.values()] };
}

// A binary little-endian PLY as one geometry: its vertices' x, y, z and its
// faces, each a fan of triangles. Written here, as three.js's PLYLoader
// drops every face of more than four vertices.
const plyTypes = {
  char: ['getInt8', 1], uchar: ['getUint8', 1], int8: ['getInt8', 1], uint8: ['getUint8', 1],
  short: ['getInt16', 2], ushort: ['getUint16', 2], int16: ['getInt16', 2], uint16: ['getUint16', 2],
  int: ['getInt32', 4], uint: ['getUint32', 4], int32: ['getInt32', 4], uint32: ['getUint32', 4],
  float: ['getFloat32', 4], float32: ['getFloat32', 4], double: ['getFloat64', 8], float64: ['getFloat64', 8],
};
function readPly(bytes) {
  const text = Buffer.from(bytes).toString('latin1');
  const end = text.indexOf('end_header\n') + 'end_header\n'.length;
  const elements = [];
  for (const line of text.slice(0, end).split('\n')) {
    const words = line.trim().split(/\s+/);
    if (words[0] === 'format') {
      assert.equal(words[1], 'binary_little_endian', 'the PLY is not binary little-endian');
    } else if (words[0] === 'element') {
      elements.push({ name: words[1], count: Number(words[2]), properties: [] });
    } else if (words[0] === 'property') {
      elements.at(-1).properties.push(words[1] === 'list' ? { list: true, count: words[2], type: words[3], name: words[4] } : { type: words[1], name: words[2] });
    }
  }
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = end;
  const read = (type) => {
    const [get, size] = plyTypes[type];
    const value = view[get](at, true);
    at += size;
    return value;
  };
  const positions = [];
  const index = [];
  for (const { name, count, properties } of elements) {
    for (let i = 0; i < count; i++) {
      const row = {};
      for (const property of properties) {
        row[property.name] = property.list ? Array.from({ length: read(property.count) }, () => read(property.type)) : read(property.type);
      }
      if (name === 'vertex') {
        positions.push(row.x, row.y, row.z);
      } else if (name === 'face') {
        const corners = row.vertex_indices ?? row.vertex_index;
        for (let k = 1; k + 1 < corners.length; k++) {
          index.push(corners[0], corners[k], corners[k + 1]);
        }
      }
    }
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new BufferAttribute(new Float32Array(positions), 3));
  geometry.setIndex(index);
  return geometry;
}

const isGltf = (format) => format === 'glb' || format === 'gltf';

function trianglesOf(geometry) {
  const position = geometry.attributes.position.array;
  const index = geometry.index?.array;
  const count = index ? index.length : position.length / 3;
  const triangles = [];
  for (let i = 0; i < count; i += 3) {
    const corners = [0, 1, 2].map((k) => (index ? index[i + k] : i + k));
    triangles.push(corners.flatMap((v) => [position[v * 3], position[v * 3 + 1], position[v * 3 + 2]]));
  }
  return triangles;
}

// The signed volume the triangles enclose: positive when they run
// counter-clockwise seen from outside.
export function signedVolume(triangles) {
  let sum = 0;
  for (const [ax, ay, az, bx, by, bz, cx, cy, cz] of triangles) {
    sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
  }
  return sum / 6;
}

// `objects` ({ name, vertices }: a PLG object's name and x y z per vertex as
// the file gives them) as the export of `format` must hold them: `volumes`
// the range ([low, high]) of the volume each encloses, and `convex` whether
// each triangle's normal can be held to point away from its object's centre.
export async function assertExported(format, bytes, objects, { volumes, convex, what }) {
  const read = await readExport(format, bytes);
  for (const { name, elements } of read.matrices) {
    assert.deepEqual(Array.from(elements), [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], `${what}: node '${name}' has a transform`);
  }
  const turned = objects.map(({ vertices }) => {
    const points = [];
    for (let i = 0; i < vertices.length; i += 3) {
      points.push([vertices[i], vertices[i + 1], -vertices[i + 2]].map(Math.fround));
    }
    return points;
  });
  // STL holds one soup of triangles and no names, and PLY's loader gives
  // one: each is held to the objects taken together.
  const soup = format === 'stl' || format === 'ply';
  const expected = soup
    ? [{ points: turned.flat(), volume: volumes.reduce(([a, b], [c, d]) => [a + c, b + d], [0, 0]) }]
    : objects.map((object, i) => ({ name: object.name, points: turned[i], volume: volumes[i] }));
  if (!soup) {
    assert.deepEqual(read.meshes.map((mesh) => mesh.name), objects.map((object) => object.name), `${what}: the meshes' names`);
  }
  assert.equal(read.meshes.length, expected.length, `${what}: the number of meshes`);
  for (const [i, mesh] of read.meshes.entries()) {
    const { points, volume: [low, high] } = expected[i];
    if (isGltf(format)) {
      // glTF keeps the vertices themselves, in order (0 and -0 alike).
      const zeroed = (values) => Array.from(values, (v) => v + 0);
      assert.deepEqual(zeroed(mesh.positions), zeroed(points.flat()), `${what}: the vertices of '${mesh.name}'`);
    } else {
      // OBJ and STL as the loaders give them: a soup of corners, each one of
      // the object's vertices.
      const known = new Set(points.map((p) => p.join(' ')));
      for (const triangle of mesh.triangles) {
        for (let k = 0; k < 9; k += 3) {
          const corner = triangle.slice(k, k + 3).join(' ');
          assert.ok(known.has(corner), `${what}: a corner ${corner} that is no vertex of the object, z negated`);
        }
      }
    }
    const volume = signedVolume(mesh.triangles);
    assert.ok(volume >= low && volume <= high, `${what}: '${mesh.name}' has a signed volume of ${volume}, not in [${low}, ${high}]`);
    if (convex && !(soup && objects.length > 1)) {
      const centre = [0, 1, 2].map((k) => points.reduce((sum, p) => sum + p[k], 0) / points.length);
      for (const t of mesh.triangles) {
        const [u, v] = [[t[3] - t[0], t[4] - t[1], t[5] - t[2]], [t[6] - t[0], t[7] - t[1], t[8] - t[2]]];
        const normal = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
        const away = [t[0] - centre[0], t[1] - centre[1], t[2] - centre[2]];
        const facing = normal[0] * away[0] + normal[1] * away[1] + normal[2] * away[2];
        assert.ok(facing > 0, `${what}: a triangle of '${mesh.name}' faces inward: ${t.join(' ')}`);
      }
    }
  }
}

// What the native converter writes for the PLG `plg` (bytes or text) as the
// page names its export: `tolvaran-convert --force STEM.plg STEM.FORMAT`,
// the file and the files beside it ({ name: bytes }).
export function nativeExport(plg, stem, format) {
  // A folder of this test file's own: the browsers' tests run side by side.
  const folder = freshFolder('exports', `native-${process.pid}`);
  writeFileSync(join(folder, `${stem}.plg`), plg);
  execFileSync(required('TOLVARAN_NATIVE_CONVERT'), ['--force', `${stem}.plg`, `${stem}.${format}`], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  const beside = format === 'obj' ? { [`${stem}.mtl`]: readFileSync(join(folder, `${stem}.mtl`)) } : {};
  return { bytes: readFileSync(join(folder, `${stem}.${format}`)), beside };
}

// Holds the page's export of `format` to the native converter's, byte for
// byte.
export function assertNativeExport(bytes, plg, stem, format, what) {
  const want = nativeExport(plg, stem, format).bytes;
  assert.ok(Buffer.from(bytes).equals(want), `${what}: the page's ${format} (${bytes.length} bytes) is not tolvaran-convert's (${want.length} bytes)`);
}
