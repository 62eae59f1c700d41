# Cross build for 64-bit Windows with Debian's mingw-w64 (GCC 12, POSIX
# threads). The executable is linked fully static, so it needs no DLL beyond
# those Windows ships; the tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# No link time in the PE header: two builds of one tree give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
# Debian's wine wrapper warns on every run that wine32 is missing; the 64-bit
# loader itself says nothing.
find_program(TOLVARAN_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(TOLVARAN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVARAN_WINE64})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
