# Cross build for 64-bit Arm (arm64) with Debian's g++-aarch64-linux-gnu.
# There long double is IEEE binary128, not the x86 extended format; the
# output must not change. Run the result with qemu-aarch64 -L
# /usr/aarch64-linux-gnu.
set(TOLVARAN_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOLVARAN_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
