# Cross build for 32-bit Windows; run it with a wine that has its 32-bit
# part (wine32).
set(TOLVARAN_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOLVARAN_WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)
