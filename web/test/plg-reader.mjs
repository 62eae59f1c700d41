// The tests' own small reader of PLG objects, apart from the checker that
// the page reads files with: what a test expects of a fixture (its vertices,
// polygons and surface values) comes from here. It takes the first object of a file:
// comment lines (#...) and empty lines are skipped, a vertex line's text
// from its '#' on is a comment, and fields are separated by blanks or TABs.
// Only those two: any other character, white space to Unicode or not (a
// no-break space, U+2028, a byte-order mark), is part of a field, as it is
// to the tool that wrote it. The tool writes integers; other writers' real
// coordinates (1.5, -2e3) and hex surface values (0x1F0A) are read too.
//
// It reads the bytes themselves, one pass and no strings but the name (and
// the rare real number), into typed arrays a view can draw from at once:
// the largest object the tool writes (1.3 MB) takes a few milliseconds.
const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
const [TAB, LF, CR, BLANK, HASH, PLUS, MINUS, DOT, ZERO, NINE] = [9, 10, 13, 32, 35, 43, 45, 46, 48, 57];
const [UPPER_X, LOWER_X, UPPER_E, LOWER_E] = [88, 120, 69, 101];
const realNumber = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

// The fields' forms: a count or an index, a coordinate, a surface value.
const INTEGER = 0;
const REAL = 1;
const SURFACE = 2;

// Throws an Error naming the line when the text is not a PLG object.
// Returns { name, vertexCount, polygonCount, vertices (x y z per vertex,
// Float32Array), sizes (each polygon's vertex count, Uint8Array), colors
// (Int32Array), indices (every polygon's indices in turn, Uint32Array) },
// and the same object as the checker's geometry gives it to the page: xyz
// (Float64Array), polygonStarts (Uint32Array), indices (Uint16Array) and
// surfaces (the 16 bits, Uint16Array), under `geometry`.
export function readPlg(bytes) {
  const end = bytes.length;
  let at = 0; // the next byte
  let line = 0; // the line that `at` is on, from 1
  let lineEnd = 0; // where the current line's text ends (before CR LF)

  // Moves to the next line that is neither empty nor a comment, and sets
  // `at` to its first field.
  const nextLine = () => {
    for (;;) {
      if (at >= end) {
        throw new Error(`the file ends early, at line ${line + 1}`);
      }
      line++;
      let stop = bytes.indexOf(LF, at);
      const next = stop < 0 ? end : stop + 1;
      if (stop < 0) {
        stop = end;
      }
      if (stop > at && bytes[stop - 1] === CR) {
        stop--;
      }
      let first = at;
      while (first < stop && (bytes[first] === BLANK || bytes[first] === TAB)) {
        first++;
      }
      at = next;
      if (first < stop && bytes[first] !== HASH) {
        lineEnd = stop;
        return first;
      }
    }
  };
  const isBlank = (b) => b === BLANK || b === TAB;
  const hexDigit = (b) => {
    if (b >= ZERO && b <= NINE) {
      return b - ZERO;
    }
    const lower = b | 0x20;
    return lower >= 97 && lower <= 102 ? lower - 87 : -1;
  };
  // The fields of the line from `from` as numbers, into `out` from
  // `offset`; returns how many there are, or -1 when one is not a number of
  // its form: the first field's form is `first`, the others' `rest`.
  // `stopAtHash` ends the line at a '#' (a vertex line's comment).
  const numbers = (from, out, offset, max, stopAtHash, first, rest) => {
    let count = 0;
    let i = from;
    const ends = (at) => at >= lineEnd || isBlank(bytes[at]) || (stopAtHash && bytes[at] === HASH);
    for (;;) {
      while (i < lineEnd && isBlank(bytes[i])) {
        i++;
      }
      if (i >= lineEnd || (stopAtHash && bytes[i] === HASH)) {
        return count;
      }
      const form = count === 0 ? first : rest;
      const start = i;
      let sign = 1;
      if (bytes[i] === MINUS || bytes[i] === PLUS) {
        sign = bytes[i] === MINUS ? -1 : 1;
        i++;
      }
      let value = 0;
      const x = bytes[i + 1];
      if (form === SURFACE && i === start && bytes[i] === ZERO && (x === LOWER_X || x === UPPER_X)) {
        i += 2;
        const digits = i;
        while (i < lineEnd && hexDigit(bytes[i]) >= 0) {
          value = value * 16 + hexDigit(bytes[i]);
          i++;
        }
        if (i === digits) {
          return -1;
        }
      } else {
        const digits = i;
        while (i < lineEnd && bytes[i] >= ZERO && bytes[i] <= NINE) {
          value = value * 10 + (bytes[i] - ZERO);
          i++;
        }
        const b = bytes[i];
        if (form === REAL && i < lineEnd && (b === DOT || b === UPPER_E || b === LOWER_E)) {
          // A real number: rare enough to read as text.
          while (!ends(i)) {
            i++;
          }
          const text = utf8.decode(bytes.subarray(start, i));
          if (!realNumber.test(text)) {
            return -1;
          }
          value = Math.abs(Number(text));
        } else if (i === digits) {
          return -1;
        }
      }
      if (!ends(i)) {
        return -1;
      }
      if (count < max) {
        out[offset + count] = sign * value;
      }
      count++;
    }
  };

  // The object line: a name, then the two counts.
  let i = nextLine();
  const nameStart = i;
  while (i < lineEnd && !isBlank(bytes[i])) {
    i++;
  }
  const name = utf8.decode(bytes.subarray(nameStart, i));
  const counts = [0, 0];
  const found = numbers(i, counts, 0, 2, false, INTEGER, INTEGER);
  if (found < 2 && found >= 0) {
    throw new Error(`line ${line}: the object line needs a name and two counts`);
  }
  const [vertexCount, polygonCount] = counts;
  if (found < 0 || vertexCount < 0 || polygonCount < 0) {
    throw new Error(`line ${line}: the counts are not counts`);
  }

  const vertices = new Float32Array(vertexCount * 3);
  const xyz = [0, 0, 0];
  for (let v = 0; v < vertexCount; v++) {
    const n = numbers(nextLine(), xyz, 0, 3, true, REAL, REAL);
    if (n < 0) {
      throw new Error(`line ${line}: vertex ${v} is not a list of numbers`);
    }
    if (n !== 3) {
      throw new Error(`line ${line}: vertex ${v} has ${n} coordinates`);
    }
    vertices[v * 3] = xyz[0];
    vertices[v * 3 + 1] = xyz[1];
    vertices[v * 3 + 2] = xyz[2];
  }

  const sizes = new Uint8Array(polygonCount);
  const colors = new Int32Array(polygonCount);
  let indices = new Uint32Array(polygonCount * 4);
  let used = 0;
  const fields = new Array(1026).fill(0);
  for (let p = 0; p < polygonCount; p++) {
    const n = numbers(nextLine(), fields, 0, fields.length, false, SURFACE, INTEGER);
    if (n < 0) {
      throw new Error(`line ${line}: polygon ${p} is not a list of numbers`);
    }
    const count = fields[1];
    if (n < 2 || n !== count + 2 || count < 3 || n > fields.length) {
      throw new Error(`line ${line}: polygon ${p} does not hold the number of indices it gives`);
    }
    if (used + count > indices.length) {
      const larger = new Uint32Array(Math.max(indices.length * 2, used + count));
      larger.set(indices);
      indices = larger;
    }
    for (let k = 0; k < count; k++) {
      const index = fields[2 + k];
      if (index < 0 || index >= vertexCount) {
        throw new Error(`line ${line}: polygon ${p} names a vertex that does not exist`);
      }
      indices[used + k] = index;
    }
    sizes[p] = count;
    colors[p] = fields[0];
    used += count;
  }
  const polygonStarts = new Uint32Array(polygonCount + 1);
  for (let p = 0; p < polygonCount; p++) {
    polygonStarts[p + 1] = polygonStarts[p] + sizes[p];
  }
  const geometry = {
    index: 0,
    name,
    xyz: Float64Array.from(vertices),
    polygonStarts,
    indices: Uint16Array.from(indices.subarray(0, used)),
    surfaces: Uint16Array.from(colors, (value) => value & 0xffff),
  };
  return { name, vertexCount, polygonCount, vertices, sizes, colors, indices: indices.slice(0, used), geometry };
}

// Polygon `p` of an object readPlg gave, as { color, indices }.
export function polygonOf(object, p) {
  let start = 0;
  for (let q = 0; q < p; q++) {
    start += object.sizes[q];
  }
  return { color: object.colors[p], indices: Array.from(object.indices.subarray(start, start + object.sizes[p])) };
}
