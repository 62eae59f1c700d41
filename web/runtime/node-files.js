// Linked after the Node command's runtime (--post-js): where the runtime's
// files on the real file system differ from open(2), read(2) and write(2),
// the difference is taken out here, so that the command does what the
// native tool does.
{
  const fs = require('fs');
  const O_DIRECTORY = 65536;
  const O_EXCL = 128;
  const O_NONBLOCK = 2048;
  const systemError = (e) => (e.code ? new FS.ErrnoError(NODEFS.convertNodeCode(e)) : e);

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
      throw systemError(e);
    }
    // A system that takes such names: not one the command runs on; leave
    // nothing behind that this open made.
    fs.closeSync(nfd);
    if (flags & O_EXCL) {
      fs.unlinkSync(path);
    }
    throw new FS.ErrnoError(ERRNO_CODES.ENAMETOOLONG);
  };

  // The runtime's open looks the name up again once the file is open, for
  // its kind; by then another process may have moved it away (the command
  // then says it cannot open or create what it has open) or put something
  // else there. What the file is comes from its descriptor, the only thing
  // used after the open.
  FS.open = function (path, flags, mode, suggestFD) {
    if (typeof flags === 'string') {
      flags = FS.modeStringToFlags(flags);
    }
    if (typeof path === 'string' && path.split('/').some((name) => name.length > 255)) {
      openUncut(path, flags, mode);
    }
    let nfd;
    try {
      nfd = fs.openSync(path, NODEFS.flagsForNode(flags), mode);
    } catch (e) {
      throw systemError(e);
    }
    let info;
    try {
      info = fs.fstatSync(nfd);
      if (flags & O_DIRECTORY && !info.isDirectory()) {
        throw new FS.ErrnoError(ERRNO_CODES.ENOTDIR);
      }
    } catch (e) {
      fs.closeSync(nfd);
      throw systemError(e);
    }
    const fd = suggestFD ?? FS.nextfd(nfd);
    // A file that cannot seek (a pipe, a terminal, a device such as
    // /dev/stdout or /dev/full) is written where it stands, as write(2)
    // does: the runtime would pass every write its position, and a
    // positioned write (pwrite) fails on such files with ESPIPE.
    const stream = {
      fd,
      nfd,
      position: 0,
      path,
      flags,
      node: { id: info.ino, mode: info.mode, node_ops: NODERAWFS, path },
      seekable: info.isFile() || info.isDirectory(),
    };
    FS.streams[fd] = stream;
    return stream;
  };

  // A pipe or a terminal that another process made non-blocking (Node does
  // so to the standard streams it holds, and they are shared with the
  // processes beside it in a pipeline) says "try again" whenever its reader
  // is behind, and the runtime passes that on as a failed read or write:
  // output lost from the middle, or input cut short. A stream the command
  // opened to block waits as read(2) and write(2) would, a moment at a
  // time.
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const blocking = (call) =>
    function (stream, ...rest) {
      for (let wait = 1; ; wait = Math.min(2 * wait, 16)) {
        try {
          return call.call(this, stream, ...rest);
        } catch (e) {
          if (!(e instanceof FS.ErrnoError) || e.errno !== ERRNO_CODES.EAGAIN || stream.flags & O_NONBLOCK) {
            throw e;
          }
        }
        Atomics.wait(pause, 0, 0, wait);
      }
    };
  FS.read = blocking(FS.read);
  FS.write = blocking(FS.write);
}
