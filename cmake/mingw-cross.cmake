# What both Windows cross builds share: Debian's mingw-w64 (GCC 12, POSIX
# threads) for the triple TOLVARAN_TRIPLE under /usr/TRIPLE. The program is
# linked fully static, so it needs no DLL beyond those Windows ships, and
# with no link time in the PE header, so two builds of one tree give the
# same bytes. The file for each processor sets the triple, the processor and
# the wine that runs it (TOLVARAN_WINE), then includes this one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TOLVARAN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVARAN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVARAN_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVARAN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVARAN_WINE})
