// The objects of the file shown, in the formats of formats.js, written by
// the converter's own core in the opening worker: the bytes are those of
// `tolvaran-convert --force NAME.plg NAME.FORMAT` for the same PLG file,
// the objects that read whole (the page says which it left out). The
// converter keeps each polygon's vertex order, with z negated into the
// right-handed frame those formats use, so an export faces as the file
// does; each surface value is a material named after it.

// Each format's writer: the converter's output format for it (its --to),
// and what it writes beside the file (an OBJ's materials, in an MTL).
export const writers = {
  glb: { to: 'glb' },
  gltf: { to: 'gltf' },
  obj: { to: 'obj', beside: 'mtl' },
  ply: { to: 'ply' },
  stl: { to: 'stl' },
};

// The PLG `source` ({ file }, { text } or { bytes }) in `format`, one of
// formats.js's, as files named after `stem`, converted by `convert`
// (runner.js's): { bytes, beside, report } (beside: { name, bytes } or
// null; report the converter's summary lines), or an Error with the
// converter's message.
export async function exportObjects(convert, source, stem, format) {
  const writer = writers[format];
  if (!writer) {
    throw new Error(`no writer for the format '${format}'`);
  }
  const result = await convert({ source, stem, to: writer.to });
  if (result.error) {
    throw new Error(result.error);
  }
  if (result.status !== 0 || result.bytes === null) {
    throw new Error(result.stderr.split('\n')[0].replace(/^tolvaran-convert: /, '') || `the converter ended with status ${result.status}`);
  }
  const besideName = writer.beside ? `${stem}.${writer.beside}` : null;
  const beside = besideName && result.files[besideName] ? { name: besideName, bytes: result.files[besideName] } : null;
  return { bytes: result.bytes, beside, report: result.report ?? '' };
}
