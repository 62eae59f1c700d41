// A library for the checker module's runtime (--js-library): the two
// functions its entry (check_module.cpp) calls, handed on to the caller's
// `checkInput` in the module's options (package/check-core.js), which reads
// the input into the module's memory and copies each object out. (Plain
// properties and no trailing commas: the runtime's JavaScript optimizer
// reads this code too.)
mergeInto(LibraryManager.library, {
  tolvaran_check_read: function (data, size) {
    return Module.checkInput.read(HEAPU8, data, size);
  },

  tolvaran_check_object: function (index, name, nameSize, line, vertexCount, xyz, polygonCount,
    polygonStart, indices, surfaces, polygonLines) {
    Module.checkInput.object(HEAPU8.buffer, {
      index: index,
      name: name,
      nameSize: nameSize,
      line: line,
      vertexCount: vertexCount,
      xyz: xyz,
      polygonCount: polygonCount,
      polygonStart: polygonStart,
      indices: indices,
      surfaces: surfaces,
      polygonLines: polygonLines
    });
  }
});
