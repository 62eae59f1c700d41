// What the view draws, made from an object as the checker reads it (its
// geometry: xyz, polygonStarts, indices, surfaces), in typed arrays that a
// worker can hand over without copying: every polygon as a fan of
// triangles from its first vertex (each keeps the polygon's winding), the
// polygons' own edges once each (not the fans' diagonals), both as indices
// into the object's vertices, and what kind of shape the object is; and for
// the view, the vertices in its right-handed frame and the surface ready to
// draw (surfaceOf).
//
// kind: 'solid'   a surface to shade
//       'point'   every vertex at one place (radius 0)
//       'no-area' polygons that repeat a vertex (lng 1): drawn as edges
//       'flat'    every vertex in the plane z = 0 (lng 2): drawn as edges
import { rightHanded } from './frame.js';
import { decodeSurface, linearColour } from './surface.js';

// The kinds of surface in the order of the surface's groups, each drawn
// with its own material.
export const lookOrder = ['fixed', 'cosine', 'metallic', 'glass', 'mapped'];

// Each polygon's vertex count.
export function polygonSizes(object) {
  const { polygonStarts } = object;
  const sizes = new Uint32Array(polygonStarts.length - 1);
  for (let p = 0; p < sizes.length; p++) {
    sizes[p] = polygonStarts[p + 1] - polygonStarts[p];
  }
  return sizes;
}

export function meshOf(object) {
  const { xyz: vertices, indices } = object;
  const vertexCount = vertices.length / 3;
  const sizes = polygonSizes(object);
  let triangleCount = 0;
  for (const size of sizes) {
    triangleCount += Math.max(0, size - 2);
  }
  const triangles = new Uint32Array(triangleCount * 3);
  const seen = new Set();
  let edges = new Uint32Array(indices.length * 2);
  let edgeCount = 0;
  let repeats = false;
  let t = 0;
  let start = 0;
  for (const size of sizes) {
    // A polygon of one or two vertices has no area, as one that repeats one.
    repeats ||= size < 3;
    const first = indices[start];
    for (let k = 1; k + 1 < size; k++) {
      triangles[t++] = first;
      triangles[t++] = indices[start + k];
      triangles[t++] = indices[start + k + 1];
    }
    for (let k = 0; k < size; k++) {
      const a = indices[start + k];
      const b = indices[start + ((k + 1) % size)];
      if (a === b) {
        repeats = true;
        continue;
      }
      const key = a < b ? a * vertexCount + b : b * vertexCount + a;
      if (!seen.has(key)) {
        seen.add(key);
        edges[edgeCount * 2] = a;
        edges[edgeCount * 2 + 1] = b;
        edgeCount++;
      }
    }
    start += size;
  }
  edges = edges.slice(0, edgeCount * 2);

  let point = true;
  let flat = true;
  for (let v = 0; v < vertexCount; v++) {
    const i = v * 3;
    if (vertices[i] !== vertices[0] || vertices[i + 1] !== vertices[1] || vertices[i + 2] !== vertices[2]) {
      point = false;
    }
    if (vertices[i + 2] !== 0) {
      flat = false;
    }
  }
  let kind = 'solid';
  if (point) {
    kind = 'point';
  } else if (repeats) {
    kind = 'no-area';
  } else if (flat) {
    kind = 'flat';
  }
  const turned = rightHanded(vertices);
  return { kind, triangles, edges, vertices: turned, ...surfaceOf(sizes, object.surfaces, triangles, turned) };
}

// The surface as the view draws it: each triangle with corners of its own
// (x y z each, in the view's frame), so that each can have its polygon's
// colour (tints: linear r g b per corner), the triangles grouped by the kind
// of surface (groups: lookOrder's index, first corner and number of corners
// of each kind used).
// Each surface value's look and colour once it is first drawn, 16 bits to
// { look, rgb }: a file of many objects has few values.
const seen = new Map();

function surfaceOf(sizes, colors, triangles, vertices) {
  const looksOf = new Uint8Array(sizes.length);
  const groupSizes = new Array(lookOrder.length).fill(0);
  for (let p = 0; p < sizes.length; p++) {
    const bits = colors[p] & 0xffff;
    let entry = seen.get(bits);
    if (!entry) {
      const surface = decodeSurface(bits);
      entry = { look: lookOrder.indexOf(surface.kind), rgb: linearColour(surface) };
      seen.set(bits, entry);
    }
    looksOf[p] = entry.look;
    groupSizes[entry.look] += Math.max(0, sizes[p] - 2);
  }
  const starts = [];
  const groups = [];
  let total = 0;
  for (const [look, size] of groupSizes.entries()) {
    starts.push(total);
    if (size > 0) {
      groups.push({ look, start: total * 3, count: size * 3 });
    }
    total += size;
  }
  const corners = new Float32Array(total * 9);
  const tints = new Float32Array(total * 9);
  let t = 0;
  for (let p = 0; p < sizes.length; p++) {
    const [r, g, b] = seen.get(colors[p] & 0xffff).rgb;
    for (let k = 0; k < sizes[p] - 2; k++, t++) {
      let at = starts[looksOf[p]]++ * 9;
      for (let corner = 0; corner < 3; corner++, at += 3) {
        const v = triangles[t * 3 + corner] * 3;
        corners[at] = vertices[v];
        corners[at + 1] = vertices[v + 1];
        corners[at + 2] = vertices[v + 2];
        tints[at] = r;
        tints[at + 1] = g;
        tints[at + 2] = b;
      }
    }
  }
  return { corners, tints, groups };
}
