// Linked after the Node command's runtime (--post-js). A file opened on the
// real file system that cannot seek (a pipe, a terminal, a device such as
// /dev/stdout or /dev/full) is written where it stands, as write(2) does:
// the runtime would pass every write its position, and a positioned write
// (pwrite) fails on such files with ESPIPE.
{
  const fs = require('fs');
  const open = FS.open;
  FS.open = function (...args) {
    const stream = open.apply(this, args);
    if (stream && typeof stream.nfd === 'number') {
      try {
        const info = fs.fstatSync(stream.nfd);
        if (!info.isFile() && !info.isDirectory()) {
          stream.seekable = false;
        }
      } catch (e) {
        // Left seekable: the write reports what is wrong.
      }
    }
    return stream;
  };
}
