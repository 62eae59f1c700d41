// What the view draws, made from an object readPlg gave, in typed arrays
// that a worker can hand over without copying: every polygon as a fan of
// triangles from its first vertex (each keeps the polygon's winding), the
// polygons' own edges once each (not the fans' diagonals), both as indices
// into the object's vertices, and what kind of shape the object is.
//
// kind: 'solid'   a surface to shade
//       'point'   every vertex at one place (radius 0)
//       'no-area' polygons that repeat a vertex (lng 1): drawn as edges
//       'flat'    every vertex in the plane z = 0 (lng 2): drawn as edges
export function meshOf(object) {
  const { vertices, vertexCount, sizes, indices } = object;
  let triangleCount = 0;
  for (const size of sizes) {
    triangleCount += size - 2;
  }
  const triangles = new Uint32Array(triangleCount * 3);
  const seen = new Set();
  let edges = new Uint32Array(indices.length * 2);
  let edgeCount = 0;
  let repeats = false;
  let t = 0;
  let start = 0;
  for (const size of sizes) {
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
  return { kind, triangles, edges };
}
