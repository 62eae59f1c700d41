// A worker's result handed to the page in a handful of buffers, whatever
// its number of objects: a browser's cost of a transfer grows with the
// square of the number of buffers (200,000 of them, ten for each of 20,000
// objects, take seconds), and that of views of one buffer with their number.
// So pack copies each kind of array of every object into one array of its
// own and takes the objects' arrays out of them, and unpack, on the page,
// gives each object a view of its part again.

// The arrays of each object and of its mesh, by the part that holds them.
const handed = {
  object: ['xyz', 'polygonStarts', 'indices', 'surfaces', 'polygonLines'],
  mesh: ['triangles', 'edges', 'vertices', 'corners', 'tints'],
};

// The objects of a result, each { object, mesh }: a file's, or a run's one.
const shownIn = (result) => result.objects ?? (result.object ? [result] : []);

// Packs `result` in place, as result.packed; the buffers to transfer.
export function pack(result) {
  const shown = shownIn(result);
  const buffers = result.file ? [result.file.buffer] : [];
  const packed = {};
  for (const [part, names] of Object.entries(handed)) {
    for (const name of names) {
      if (shown.length === 0) {
        continue;
      }
      const ends = new Uint32Array(shown.length);
      let length = 0;
      shown.forEach((entry, i) => {
        length += entry[part][name].length;
        ends[i] = length;
      });
      const array = new shown[0][part][name].constructor(length);
      shown.forEach((entry, i) => {
        array.set(entry[part][name], i === 0 ? 0 : ends[i - 1]);
        entry[part][name] = null;
      });
      packed[`${part}.${name}`] = { array, ends };
      buffers.push(array.buffer, ends.buffer);
    }
  }
  result.packed = packed;
  return buffers;
}

// `result` as it was before pack, each object with views of its arrays.
export function unpack(result) {
  if (!result.packed) {
    return result;
  }
  const shown = shownIn(result);
  for (const [key, { array, ends }] of Object.entries(result.packed)) {
    const [part, name] = key.split('.');
    let start = 0;
    shown.forEach((entry, i) => {
      entry[part][name] = array.subarray(start, ends[i]);
      start = ends[i];
    });
  }
  delete result.packed;
  return result;
}
