# What every cross build for Linux shares: Debian's cross compiler for the
# triple TOLVARAN_TRIPLE, its sysroot under /usr/TRIPLE, and qemu-user to run
# the result. The file for each architecture sets the triple, the processor
# and the qemu program (none where this machine runs it), then includes this
# one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${TOLVARAN_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVARAN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A dynamic program finds its loader and its C library under the sysroot; a
# static one needs nothing, and -L is harmless for it. The loader looks in
# /lib/TRIPLE first, which qemu finds outside the sysroot where that
# architecture's libc6 is installed, and the sysroot's loader with another
# release's C library hangs at the first thread: LD_LIBRARY_PATH keeps it to
# the sysroot's /lib. A target this machine runs itself (i686) names no qemu
# program.
if(TOLVARAN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVARAN_QEMU} -L /usr/${TOLVARAN_TRIPLE}
      -E LD_LIBRARY_PATH=/lib)
endif()
