// A small reader of PLG objects: what the page draws is read back from the
// file the tool wrote, not rebuilt. It takes the first object of a file:
// comment lines (#...) and empty lines are skipped, a vertex line's text
// from its '#' on is a comment, and fields are separated by blanks or TABs.
// Only those two: any other character, white space to Unicode or not (a
// no-break space, U+2028, a byte-order mark), is part of a field, as it is
// to the tool that wrote it.
const utf8 = new TextDecoder('utf-8');
const blanks = /^[ \t]+|[ \t]+$/g;
const trimBlanks = (text) => text.replace(blanks, '');

// Throws an Error naming the line when the text is not a PLG object.
export function readPlg(bytes) {
  const text = utf8.decode(bytes);
  const lines = text.split(/\r?\n/);
  let at = 0;
  const next = () => {
    while (at < lines.length) {
      const raw = lines[at++];
      const line = trimBlanks(raw);
      if (line !== '' && !line.startsWith('#')) {
        return line;
      }
    }
    throw new Error(`the file ends early, at line ${at}`);
  };
  const numbers = (line, what) => {
    const fields = line.split(/[ \t]+/);
    const values = fields.map(Number);
    if (values.some((v) => !Number.isInteger(v))) {
      throw new Error(`line ${at}: ${what} is not a list of integers`);
    }
    return values;
  };

  const header = next().split(/[ \t]+/);
  if (header.length < 3) {
    throw new Error(`line ${at}: the object line needs a name and two counts`);
  }
  const name = header[0];
  const vertexCount = Number(header[1]);
  const polygonCount = Number(header[2]);
  if (!Number.isInteger(vertexCount) || !Number.isInteger(polygonCount) || vertexCount < 0 || polygonCount < 0) {
    throw new Error(`line ${at}: the counts are not counts`);
  }

  const vertices = new Float32Array(vertexCount * 3);
  for (let i = 0; i < vertexCount; i++) {
    const line = next();
    const hash = line.indexOf('#');
    const xyz = numbers(trimBlanks(hash >= 0 ? line.slice(0, hash) : line), `vertex ${i}`);
    if (xyz.length !== 3) {
      throw new Error(`line ${at}: vertex ${i} has ${xyz.length} coordinates`);
    }
    vertices.set(xyz, i * 3);
  }

  const polygons = [];
  for (let p = 0; p < polygonCount; p++) {
    const fields = numbers(next(), `polygon ${p}`);
    const count = fields[1];
    if (fields.length !== count + 2 || count < 3) {
      throw new Error(`line ${at}: polygon ${p} does not hold the number of indices it gives`);
    }
    const indices = fields.slice(2);
    if (indices.some((i) => i < 0 || i >= vertexCount)) {
      throw new Error(`line ${at}: polygon ${p} names a vertex that does not exist`);
    }
    polygons.push({ color: fields[0], indices });
  }
  return { name, vertexCount, polygonCount, vertices, polygons };
}
