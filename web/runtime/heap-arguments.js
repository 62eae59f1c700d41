// Linked after the runtime of both builds (--post-js). The runtime's own
// callMain copies argv onto the module's stack, each string rounded up to
// 16 bytes, so a few hundred thousand short arguments, well inside a
// command line's limits, overrun the stack before main starts. This
// callMain puts argv and its strings in one block of the heap instead and
// then runs main and ends the run exactly as the runtime's does.
callMain = function (args) {
  const words = [thisProgram, ...(args || [])];
  const pointerBytes = (words.length + 1) * 4;
  const sizes = words.map((word) => lengthBytesUTF8(word) + 1);
  try {
    const argv = _malloc(sizes.reduce((sum, size) => sum + size, pointerBytes));
    if (argv === 0) {
      throw new Error('no memory for the arguments');
    }
    let text = argv + pointerBytes;
    // (No destructuring here: the runtime's JavaScript optimizer mangles it.)
    for (let i = 0; i < words.length; i++) {
      stringToUTF8(words[i], text, sizes[i]);
      HEAP32[(argv >> 2) + i] = text;
      text += sizes[i];
    }
    HEAP32[(argv >> 2) + words.length] = 0;
    const status = Module._main(words.length, argv);
    exit(status, true);
    return status;
  } catch (e) {
    return handleException(e);
  }
};
Module.callMain = callMain;
