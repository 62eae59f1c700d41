// The checker's geometry in arrays, shared by the package and the page.

// A typed array that grows as it is filled, by doubling: filling it costs
// in proportion to what it ends up holding. The checker's geometry and the
// page's meshes are built in these.
export class Growing {
  constructor(Type, size = 1024) {
    this.array = new Type(size);
    this.length = 0;
  }

  // Room for `more` values past the length; the array that has it.
  room(more) {
    if (this.length + more > this.array.length) {
      let size = this.array.length * 2;
      while (size < this.length + more) {
        size *= 2;
      }
      const larger = new this.array.constructor(size);
      larger.set(this.array.subarray(0, this.length));
      this.array = larger;
    }
    return this.array;
  }

  append(values) {
    this.room(values.length);
    this.array.set(values, this.length);
    this.length += values.length;
  }

  push(value) {
    this.room(1);
    this.array[this.length++] = value;
  }

  // What it holds, in an array of its own length.
  done() {
    return this.array.slice(0, this.length);
  }
}

// Object o of a file's geometry (the file form of check-core.js: one array
// of each kind for all its objects, with each object's ends), as check()
// gives each and the page's meshOf takes one: views of the file's arrays,
// or copies of its own with `copy`, and its own polygon starts, counted
// from its first index. The page's lean form has no line numbers.
export function objectOf(geometry, o, copy = false) {
  const part = copy ? (array, start, end) => array.slice(start, end) : (array, start, end) => array.subarray(start, end);
  const firstVertex = o === 0 ? 0 : geometry.vertexEnds[o - 1];
  const firstPolygon = o === 0 ? 0 : geometry.polygonEnds[o - 1];
  const lastPolygon = geometry.polygonEnds[o];
  const firstIndex = geometry.polygonStarts[firstPolygon];
  const polygonStarts = geometry.polygonStarts.slice(firstPolygon, lastPolygon + 1);
  for (let p = 0; p < polygonStarts.length; p++) {
    polygonStarts[p] -= firstIndex;
  }
  return {
    index: geometry.index[o],
    name: geometry.names[o],
    line: geometry.line?.[o],
    xyz: part(geometry.xyz, 3 * firstVertex, 3 * geometry.vertexEnds[o]),
    polygonStarts,
    indices: part(geometry.indices, firstIndex, geometry.polygonStarts[lastPolygon]),
    surfaces: part(geometry.surfaces, firstPolygon, lastPolygon),
    polygonLines: geometry.polygonLines && part(geometry.polygonLines, firstPolygon, lastPolygon),
  };
}
