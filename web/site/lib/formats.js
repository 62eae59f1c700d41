// The formats the page exports to, in the order of their buttons: each its
// file name extension (the button's id is export-<format>), the words on its
// button and its media type. The buttons (app.js), the writers (exports.js)
// and the tests' loops all come from this list; a writer or a button missing
// for one of them fails the site's and the page's tests by its name.
export const exportFormats = [
  { format: 'glb', label: 'glTF binary (.glb)', type: 'model/gltf-binary' },
  { format: 'obj', label: 'OBJ (.obj)', type: 'model/obj' },
  { format: 'stl', label: 'STL (.stl)', type: 'model/stl' },
];

export const exportButtonId = (format) => `export-${format}`;
