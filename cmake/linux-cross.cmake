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
# A dynamic program finds its C library under the sysroot; a static one
# needs nothing, and -L is harmless for it. A target this machine runs
# itself (i686) names no qemu program.
if(TOLVARAN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVARAN_QEMU} -L /usr/${TOLVARAN_TRIPLE})
endif()
