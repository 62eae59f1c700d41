// Linked after the Node command's runtime (--post-js): where the runtime's
// opening of a file on the real file system differs from open(2), the
// difference is taken out here, so that the command does what the native
// tool does.
{
  const fs = require('fs');
  const open = FS.open;
  // The runtime cuts every name in a path to 255 UTF-16 units before it
  // opens it, so a name the system refuses as too long would be created
  // under its first 255 characters. Such a path goes to the system whole,
  // which gives its own answer (File name too long, or a missing folder
  // before the long name), as it gives it to the native tool.
  const openUncut = (path, flags, mode) => {
    let nfd;
    try {
      nfd = fs.openSync(path, NODEFS.flagsForNode(flags), mode);
    } catch (e) {
      throw new FS.ErrnoError(NODEFS.convertNodeCode(e));
    }
    // A system that takes such names: not one the command runs on; leave
    // nothing behind that this open made.
    fs.closeSync(nfd);
    if (flags & 128 /* O_EXCL */) {
      fs.unlinkSync(path);
    }
    throw new FS.ErrnoError(ERRNO_CODES.ENAMETOOLONG);
  };
  FS.open = function (path, flags, mode, ...rest) {
    if (typeof path === 'string' && path.split('/').some((name) => name.length > 255)) {
      openUncut(path, typeof flags === 'string' ? FS.modeStringToFlags(flags) : flags, mode);
    }
    const stream = open.call(this, path, flags, mode, ...rest);
    // A file that cannot seek (a pipe, a terminal, a device such as
    // /dev/stdout or /dev/full) is written where it stands, as write(2)
    // does: the runtime would pass every write its position, and a
    // positioned write (pwrite) fails on such files with ESPIPE.
    if (stream && typeof stream.nfd === 'number') {
      try {
        const info = fs.fstatSync(stream.nfd);
        if (!info.isFile() && !info.isDirectory()) {
          stream.seekable = false;
        }
      } catch {
        // Left seekable: the write reports what is wrong.
      }
    }
    return stream;
  };
}
