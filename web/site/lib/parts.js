// What the view draws of each shape, by its kind and the view's options,
// and the counts of what is drawn: one table for both the view (view.js,
// which makes the parts) and the page that draws through a worker
// (drawing.js, which no longer holds the shapes' arrays once they are
// handed over, yet says what is drawn as soon as an option changes).

// The parts of a shape of `kind`: each { draw, of, material }, `draw` being
// 'mesh', 'lines' or 'points', `of` the shape's geometry it draws
// ('surface', 'edges' or 'points') and `material` the view's name for it
// (a path into ObjectView's materials).
export function partsOf(kind, { edges, sides, cull, plain, shapeLight }) {
  if (kind === 'point') {
    return [{ draw: 'points', of: 'points', material: 'point' }];
  }
  if (kind !== 'solid') {
    // No surface to shade: the polygons drawn as their edges.
    return [{ draw: 'lines', of: 'edges', material: 'lines' }];
  }
  const mesh = (material) => ({ draw: 'mesh', of: 'surface', material });
  const parts = [];
  if (sides) {
    parts.push(mesh('front'));
    if (!cull) {
      parts.push(mesh('back'));
    }
  } else if (plain) {
    parts.push(mesh(cull ? 'culled' : 'surface'));
  } else {
    parts.push(mesh(`${shapeLight ? 'shaped' : 'looks'}.${cull ? 'front' : 'both'}`));
  }
  if (edges) {
    parts.push({ draw: 'lines', of: 'edges', material: 'edges' });
  }
  return parts;
}

// How many triangles, edges and points a shape (mesh.js's) holds: its
// corners, or its triangles where they share its vertices.
export function sizesOf({ corners, triangles, edges, points }) {
  return { triangles: corners ? corners.length / 9 : triangles.length / 3, edges: edges.length / 2, points: points.length / 3 };
}

// What is drawn, for whoever checks the view: the kind of object (of every
// object shown, or 'mixed'), how many triangles, edges and points, and the
// highlighted place if any. `shapes` are { kind, sizes } each; a surface
// drawn from both sides counts once.
export function drawnOf(kind, shapes, options, highlight = null) {
  const stats = { kind, triangles: 0, edges: 0, points: 0 };
  if (highlight) {
    stats.highlight = highlight;
  }
  for (const { kind: shapeKind, sizes } of shapes) {
    const parts = partsOf(shapeKind, options);
    if (parts.some(({ draw }) => draw === 'mesh')) {
      stats.triangles += sizes.triangles;
    }
    for (const { draw } of parts) {
      if (draw === 'lines') {
        stats.edges += sizes.edges;
      } else if (draw === 'points') {
        stats.points += sizes.points;
      }
    }
  }
  return stats;
}

// A highlighted place ({ object, polygon } or { object, vertex }) as drawn
// says it.
export function highlightOf({ object, polygon, vertex }) {
  return polygon === undefined ? { object, vertex } : { object, polygon };
}
