// A library for both Node commands' runtimes (--js-library): once a command
// has a file open, fstat(2) and ftruncate(2) go through the descriptor it
// opened, as they do natively. The runtime's own versions look the file up
// again by the name it was opened under (fstat) or pass the runtime's
// number for the descriptor to Node (ftruncate); by then another process
// may have put a folder or another file under that name, and the tool
// would judge one file and use another: the tool an old tail kept after the
// object, with status 0.
mergeInto(LibraryManager.library, {
  $descriptorCall__deps: ['$FS', '$NODEFS'],
  // Node's answer for the stream's own descriptor, its failure as the
  // runtime's error for it.
  $descriptorCall: function (call) {
    try {
      return call(require('fs'));
    } catch (e) {
      throw e.code ? new FS.ErrnoError(NODEFS.convertNodeCode(e)) : e;
    }
  },

  __syscall_fstat64__deps: ['$SYSCALLS', '$FS', '$descriptorCall'],
  __syscall_fstat64: function (fd, buf) {
    try {
      const stream = SYSCALLS.getStreamFromFD(fd);
      const stat = () => descriptorCall((fs) => fs.fstatSync(stream.nfd));
      return SYSCALLS.doStat(typeof stream.nfd === 'number' ? stat : FS.stat, stream.path, buf);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) {
        throw e;
      }
      return -e.errno;
    }
  },

  __syscall_ftruncate64__deps: ['$SYSCALLS', '$FS', '$ERRNO_CODES', '$descriptorCall'],
  __syscall_ftruncate64: function (fd, low, high) {
    try {
      const length = SYSCALLS.get64(low, high);
      const stream = SYSCALLS.getStreamFromFD(fd);
      if (typeof stream.nfd !== 'number') {
        FS.ftruncate(fd, length);
      } else if (length < 0) {
        // Node throws its own kind of error for a negative length.
        return -ERRNO_CODES.EINVAL;
      } else {
        descriptorCall((fs) => fs.ftruncateSync(stream.nfd, length));
      }
      return 0;
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) {
        throw e;
      }
      return -e.errno;
    }
  },
});
