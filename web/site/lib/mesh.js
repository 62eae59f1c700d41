// What the view draws, made from objects as the checker reads them (their
// geometry: xyz, polygonStarts, indices, surfaces), in typed arrays that a
// worker can hand over without copying: every polygon as a fan of
// triangles from its first vertex (each keeps the polygon's winding), the
// polygons' own edges once each (not the fans' diagonals), both as indices
// into the vertices, and what kind of shape each object is; and for the
// view, the vertices in its right-handed frame and the surface ready to
// draw: each triangle with corners of its own (x y z each), so that each
// can have its polygon's colour (tints: linear r g b per corner), the
// triangles grouped by the kind of surface (groups: lookOrder's index,
// first corner and number of corners of each kind used). A shape whose
// triangles all have one surface value gives them instead as indices into
// its vertices (triangles) with that value's tint once (tint: r g b): the
// same triangles, drawn from a sixth of the data.
//
// kind: 'solid'   a surface to shade
//       'point'   every vertex at one place (radius 0)
//       'no-area' polygons that repeat a vertex (lng 1): drawn as edges
//       'flat'    every vertex in the plane z = 0 (lng 2): drawn as edges
import { turnInto } from './frame.js';
import { Growing, objectOf } from '../../package/geometry.js';
import { decodeSurface, linearColour } from './surface.js';

// The most triangles an object may have to be drawn in one shape with
// others of its kind.
const mergedMost = 10000;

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

// Each surface value's look and colour once it is first drawn, 16 bits to
// { look, rgb }: a file of many objects has few values.
const seen = new Map();
function lookOf(bits) {
  let entry = seen.get(bits);
  if (!entry) {
    const surface = decodeSurface(bits);
    entry = { look: lookOrder.indexOf(surface.kind), rgb: linearColour(surface) };
    seen.set(bits, entry);
  }
  return entry;
}

// The kind of the object whose vertices are xyz[first * 3] up to
// xyz[end * 3] and whose polygons are `first`..`last` of `polygonStarts`
// into `indices` (the vertex numbers counting from its first vertex).
function kindOf(xyz, firstVertex, endVertex, polygonStarts, indices, firstPolygon, lastPolygon) {
  let repeats = false;
  for (let p = firstPolygon; p < lastPolygon && !repeats; p++) {
    const start = polygonStarts[p];
    const size = polygonStarts[p + 1] - start;
    // A polygon of one or two vertices has no area, as one that repeats one.
    repeats = size < 3;
    for (let k = 0; k < size && !repeats; k++) {
      repeats = indices[start + k] === indices[start + ((k + 1) % size)];
    }
  }
  let point = true;
  let flat = true;
  const at = firstVertex * 3;
  for (let i = at; i < endVertex * 3; i += 3) {
    if (xyz[i] !== xyz[at] || xyz[i + 1] !== xyz[at + 1] || xyz[i + 2] !== xyz[at + 2]) {
      point = false;
    }
    if (xyz[i + 2] !== 0) {
      flat = false;
    }
  }
  if (point) {
    return 'point';
  }
  if (repeats) {
    return 'no-area';
  }
  return flat ? 'flat' : 'solid';
}

// A set of pairs of vertex numbers (each less than 2^32), as the edges of
// one object are found: open addressing in typed arrays, so that a large
// object's edges cost no boxed numbers. clear(most) empties it for up to
// `most` pairs; a stamp per slot says which clearing its pair is of, so
// that clearing costs nothing per slot.
class PairSet {
  constructor() {
    this.first = new Uint32Array(0);
    this.second = new Uint32Array(0);
    this.stamps = new Uint32Array(0);
    this.stamp = 0;
    this.mask = 0;
  }

  clear(most) {
    let size = 16;
    while (size < 2 * most) {
      size *= 2;
    }
    if (size > this.stamps.length || this.stamp === 0xffffffff) {
      const slots = Math.max(size, this.stamps.length);
      this.first = new Uint32Array(slots);
      this.second = new Uint32Array(slots);
      this.stamps = new Uint32Array(slots);
      this.stamp = 0;
      this.mask = slots - 1;
    }
    this.stamp++;
  }

  // Adds the pair (a, b); whether it was not there yet.
  addNew(a, b) {
    const { first, second, stamps, stamp, mask } = this;
    let slot = (Math.imul(a, 0x9e3779b1) ^ Math.imul(b, 0x85ebca6b)) & mask;
    while (stamps[slot] === stamp) {
      if (first[slot] === a && second[slot] === b) {
        return false;
      }
      slot = (slot + 1) & mask;
    }
    stamps[slot] = stamp;
    first[slot] = a;
    second[slot] = b;
    return true;
  }
}

// One shape the view draws, made of one object or several of a kind: their
// vertices one after another (turned into the view's right-handed frame:
// z to -z, frame.js), each one's edges counted from its first vertex, and
// their triangles' corners grouped by look across them all, so that the
// whole is drawn in as many calls as one object. With `keepTriangles`,
// also the triangles as indices, for the exports. A `shared` shape whose
// triangles all have one surface value gives its triangles as indices into
// its vertices and that value's look and tint once, instead of corners of
// their own: the view then draws the same triangles from a sixth of the
// data (a large sphere of one colour is most of what the tool writes).
class Shape {
  constructor(kind, keepTriangles = false, shared = false) {
    this.kind = kind;
    this.shared = shared;
    // The look of every triangle so far (lookOf's entry) while they have
    // one (undefined before the first), null once they have more: corners
    // are written from then on.
    this.single = undefined;
    this.vertices = new Growing(Float32Array);
    this.edges = new Growing(Uint32Array);
    this.keepTriangles = keepTriangles;
    this.triangles = keepTriangles || shared ? new Growing(Uint32Array) : null;
    this.corners = lookOrder.map(() => new Growing(Float32Array));
    this.tints = lookOrder.map(() => new Growing(Float32Array));
    this.points = new Growing(Float32Array, 3);
    this.vertexCount = 0;
    this.edgeSeen = new PairSet();
  }

  // Adds an object (as kindOf takes it, with its polygons' surface values in
  // `surfaces`); gives its first vertex in the shape.
  add(xyz, firstVertex, endVertex, polygonStarts, indices, surfaces, firstPolygon, lastPolygon) {
    const base = this.vertexCount;
    const count = endVertex - firstVertex;
    const vertices = this.vertices.room(3 * count);
    turnInto(vertices, this.vertices.length, xyz, firstVertex * 3, endVertex * 3);
    this.vertices.length += 3 * count;
    this.vertexCount += count;
    if (this.kind === 'point') {
      const points = this.points.room(3);
      points.set(vertices.subarray(base * 3, base * 3 + 3), this.points.length);
      this.points.length += 3;
    }
    const seenEdges = this.edgeSeen;
    seenEdges.clear(polygonStarts[lastPolygon] - polygonStarts[firstPolygon]);
    // The surface value's look of the last polygon, as most polygons of an
    // object share their neighbour's.
    let lastBits = -1;
    let entry = null;
    let look = 0;
    let r = 0;
    let g = 0;
    let b = 0;
    for (let p = firstPolygon; p < lastPolygon; p++) {
      const start = polygonStarts[p];
      const size = polygonStarts[p + 1] - start;
      const bits = surfaces[p] & 0xffff;
      if (bits !== lastBits) {
        lastBits = bits;
        entry = lookOf(bits);
        look = entry.look;
        [r, g, b] = entry.rgb;
      }
      if (size > 2 && this.single !== null && this.single !== entry) {
        if (this.single === undefined && this.shared) {
          this.single = entry;
        } else {
          this.writeCorners();
        }
      }
      if (size > 2 && this.single === null) {
        const cornerCount = 9 * (size - 2);
        const corners = this.corners[look].room(cornerCount);
        const tints = this.tints[look].room(cornerCount);
        let c = this.corners[look].length;
        // Each triangle of the fan, its corners' places and tints written
        // out: the one loop that runs for every corner of a large file.
        const from0 = (base + indices[start]) * 3;
        for (let k = 1; k + 1 < size; k++) {
          const from1 = (base + indices[start + k]) * 3;
          const from2 = (base + indices[start + k + 1]) * 3;
          corners[c] = vertices[from0];
          corners[c + 1] = vertices[from0 + 1];
          corners[c + 2] = vertices[from0 + 2];
          corners[c + 3] = vertices[from1];
          corners[c + 4] = vertices[from1 + 1];
          corners[c + 5] = vertices[from1 + 2];
          corners[c + 6] = vertices[from2];
          corners[c + 7] = vertices[from2 + 1];
          corners[c + 8] = vertices[from2 + 2];
          for (let t = c; t < c + 9; t += 3) {
            tints[t] = r;
            tints[t + 1] = g;
            tints[t + 2] = b;
          }
          c += 9;
        }
        this.corners[look].length = c;
        this.tints[look].length = c;
      }
      if (size > 2 && (this.keepTriangles || this.single !== null)) {
        const triangles = this.triangles.room(3 * (size - 2));
        let t = this.triangles.length;
        for (let k = 1; k + 1 < size; k++) {
          triangles[t++] = base + indices[start];
          triangles[t++] = base + indices[start + k];
          triangles[t++] = base + indices[start + k + 1];
        }
        this.triangles.length = t;
      }
      for (let k = 0; k < size; k++) {
        const a = indices[start + k];
        const b2 = indices[start + (k + 1 === size ? 0 : k + 1)];
        if (a !== b2 && seenEdges.addNew(a < b2 ? a : b2, a < b2 ? b2 : a)) {
          const edges = this.edges.room(2);
          edges[this.edges.length++] = base + a;
          edges[this.edges.length++] = base + b2;
        }
      }
    }
    return base;
  }

  // The corners of the triangles so far, all of the single look, written
  // out: the shape's triangles no longer have one look.
  writeCorners() {
    const single = this.single;
    this.single = null;
    if (!single) {
      return;
    }
    const count = this.triangles.length;
    const corners = this.corners[single.look].room(3 * count);
    const tints = this.tints[single.look].room(3 * count);
    const [r, g, b] = single.rgb;
    const vertices = this.vertices.array;
    const triangles = this.triangles.array;
    let c = this.corners[single.look].length;
    for (let t = 0; t < count; t++, c += 3) {
      const from = triangles[t] * 3;
      corners[c] = vertices[from];
      corners[c + 1] = vertices[from + 1];
      corners[c + 2] = vertices[from + 2];
      tints[c] = r;
      tints[c + 1] = g;
      tints[c + 2] = b;
    }
    this.corners[single.look].length = c;
    this.tints[single.look].length = c;
  }

  // The shape's arrays: { kind, vertices, edges, corners, tints, groups,
  // points }, and triangles where kept.
  done() {
    if (this.single) {
      // One look: the triangles as indices, and the look's tint once.
      const { look, rgb } = this.single;
      const triangles = this.triangles.done();
      const groups = [{ look, start: 0, count: triangles.length }];
      return { kind: this.kind, vertices: this.vertices.done(), edges: this.edges.done(), triangles, tint: [...rgb], groups, points: this.points.done() };
    }
    const total = this.corners.reduce((sum, each) => sum + each.length, 0);
    const corners = new Float32Array(total);
    const tints = new Float32Array(total);
    const groups = [];
    let at = 0;
    for (const [look, each] of this.corners.entries()) {
      if (each.length > 0) {
        groups.push({ look, start: at / 3, count: each.length / 3 });
        corners.set(each.array.subarray(0, each.length), at);
        tints.set(this.tints[look].array.subarray(0, each.length), at);
        at += each.length;
      }
    }
    const shape = { kind: this.kind, vertices: this.vertices.done(), edges: this.edges.done(), corners, tints, groups, points: this.points.done() };
    if (this.keepTriangles) {
      shape.triangles = this.triangles.done();
    }
    return shape;
  }
}

// One object's mesh: { kind, triangles, edges, vertices, corners, tints,
// groups }, as the exports and the tests take it.
export function meshOf(object) {
  const { xyz, polygonStarts, indices, surfaces } = object;
  const polygons = polygonStarts.length - 1;
  const kind = kindOf(xyz, 0, xyz.length / 3, polygonStarts, indices, 0, polygons);
  const shape = new Shape(kind, true);
  shape.add(xyz, 0, xyz.length / 3, polygonStarts, indices, surfaces, 0, polygons);
  const { triangles, edges, vertices, corners, tints, groups } = shape.done();
  return { kind, triangles, edges, vertices, corners, tints, groups };
}

// Object o of a file's geometry, as meshOf takes one.
export const objectAt = (geometry, o) => objectOf(geometry, o);

// What the page shows of a file's sound objects (`geometry`, the file
// form; `summaries`, the report's object of each, by index), made in the
// worker so that the page gets a few arrays whatever the number of objects,
// made with no array per object, so that its cost grows with the file:
//   geometry  the file's arrays, as they came
//   shapes    what the view draws (Shape's): small objects of a kind in one
//             shape, a large one in a shape of its own, as drawing each
//             alone would cost a call each and copying a large one more
//             than its calls
//   place     where each object's vertices are: place.shape[o] its shape,
//             place.vertex[o] its first vertex there
//   kinds     the kinds of the objects, each once
//   surfaces  each surface value with its polygons in all objects
//             ({ value, count }, the report's counts added up)
//   facings   how the objects face (the report's), each way once
//   fixedOnly whether every object is a surface of fixed values only
export function shownOf(geometry, summaries) {
  const { xyz, vertexEnds, polygonEnds, polygonStarts, indices, surfaces } = geometry;
  const byKind = new Map();
  const shapes = [];
  const shapeOf = new Uint32Array(geometry.count);
  const vertexOf = new Uint32Array(geometry.count);
  const counts = new Map();
  const facings = new Set();
  let fixedOnly = geometry.count > 0;
  for (let o = 0; o < geometry.count; o++) {
    const firstVertex = o === 0 ? 0 : vertexEnds[o - 1];
    const firstPolygon = o === 0 ? 0 : polygonEnds[o - 1];
    const lastPolygon = polygonEnds[o];
    const kind = kindOf(xyz, firstVertex, vertexEnds[o], polygonStarts, indices, firstPolygon, lastPolygon);
    const summary = summaries.get(geometry.index[o]);
    for (const { value, count } of summary.surfaces) {
      counts.set(value, (counts.get(value) ?? 0) + count);
      fixedOnly &&= decodeSurface(value).kind === 'fixed';
    }
    fixedOnly &&= kind === 'solid';
    facings.add(summary.facing ?? null);
    let triangles = 0;
    for (let p = firstPolygon; p < lastPolygon; p++) {
      triangles += Math.max(0, polygonStarts[p + 1] - polygonStarts[p] - 2);
    }
    let shape;
    if (triangles > mergedMost) {
      shape = { kind, builder: new Shape(kind, false, true) };
      shapes.push(shape);
    } else {
      shape = byKind.get(kind);
      if (!shape) {
        shape = { kind, builder: new Shape(kind, false, true), merged: true };
        byKind.set(kind, shape);
      }
    }
    vertexOf[o] = shape.builder.add(xyz, firstVertex, vertexEnds[o], polygonStarts, indices, surfaces, firstPolygon, lastPolygon);
    shape.objects ??= [];
    shape.objects.push(o);
  }
  // The large objects' shapes first, then those of the small ones by kind.
  const all = [...shapes, ...byKind.values()];
  all.forEach(({ objects }, s) => {
    for (const o of objects) {
      shapeOf[o] = s;
    }
  });
  return {
    geometry,
    shapes: all.map(({ builder }) => builder.done()),
    place: { shape: shapeOf, vertex: vertexOf },
    kinds: [...new Set(all.map(({ kind }) => kind))],
    surfaces: [...counts].map(([value, count]) => ({ value, count })),
    facings: [...facings],
    fixedOnly,
  };
}

// The arrays of `shown` (shownOf's), to be transferred rather than copied.
export function buffersOf(shown) {
  const { geometry, shapes, place } = shown;
  const arrays = [...Object.values(geometry), ...shapes.flatMap((shape) => Object.values(shape)), place.shape, place.vertex];
  return [...new Set(arrays.filter((array) => ArrayBuffer.isView(array)).map((array) => array.buffer))];
}
