# Build for 32-bit x86 with Debian's g++-i686-linux-gnu: long double and, with
# -mfpmath=387, double too are evaluated on the x87 unit, by another code path
# of the C library than on x86-64. Linked static, so it runs here natively,
# with no emulator.
set(TOLVARAN_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_FLAGS_INIT -mfpmath=387)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
