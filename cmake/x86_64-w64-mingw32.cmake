# Cross build for 64-bit Windows; the tests run under wine.
set(TOLVARAN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# Debian's wine wrapper warns on every run that wine32 is missing; the 64-bit
# loader itself says nothing.
find_program(TOLVARAN_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(TOLVARAN_WINE64)
  set(TOLVARAN_WINE ${TOLVARAN_WINE64})
else()
  set(TOLVARAN_WINE wine)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)
