// The formats the page exports to, in the order of their buttons: each its
// file name extension (the button's id is export-<format>), the words on its
// button and its media type. The buttons (app.js), the writers (exports.js)
// and the tests' loops all come from this list; a writer or a button missing
// for one of them fails the site's and the page's tests by its name.
export const exportFormats = [
  { format: 'glb', label: 'glTF binary (.glb)', type: 'model/gltf-binary' },
  { format: 'gltf', label: 'glTF (.gltf)', type: 'model/gltf+json' },
  { format: 'obj', label: 'OBJ (.obj)', type: 'model/obj' },
  { format: 'ply', label: 'PLY (.ply)', type: 'application/octet-stream' },
  { format: 'stl', label: 'STL (.stl)', type: 'model/stl' },
];

export const exportButtonId = (format) => `export-${format}`;

// The formats the page opens besides PLG, by a file name's extension (any
// case), as the converter reads them: each is converted to PLG first.
export const openedFormats = ['obj', 'stl', 'ply', 'gltf', 'glb'];

// The format of a file named `name`: one of openedFormats, or 'plg' for
// any other (the checker says what it makes of it).
export function formatOfName(name) {
  const extension = /\.([^.]*)$/.exec(name)?.[1].toLowerCase();
  return openedFormats.includes(extension) ? extension : 'plg';
}

// The format of pasted text, by its first words: PLY's magic line, ASCII
// STL's `solid`, glTF's JSON, OBJ's statements; PLG otherwise.
export function formatOfText(text) {
  const start = text.replace(/^\uFEFF/, '').trimStart();
  if (/^ply\r?\n/.test(start)) {
    return 'ply';
  }
  if (/^solid\b/.test(start)) {
    return 'stl';
  }
  if (start.startsWith('{')) {
    return 'gltf';
  }
  if (/^(?:(?:#[^\n]*|mtllib\s.*|o\s.*|g\s.*|v\s.*)\r?\n)+/.test(start) && /^v\s/m.test(start) && /^f\s/m.test(start)) {
    return 'obj';
  }
  return 'plg';
}
