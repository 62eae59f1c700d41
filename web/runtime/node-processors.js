// A library for the Node checker command's runtime (--js-library): the
// processors the checker counts, for its threads, are the ones the command
// counted when it made the pool of workers (Module.checkerProcessors,
// bin/tolvaran-check.js), so that it never asks for more threads than the
// pool holds. Without that count, one: the objects are judged in order.
mergeInto(LibraryManager.library, {
  emscripten_num_logical_cores: function () {
    return Module.checkerProcessors || 1;
  }
});
