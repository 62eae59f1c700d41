# Cross build for 64-bit POWER, little-endian (ppc64el); long double is IBM double-double there.
# The output must not change. Run the result with qemu-ppc64le.
set(TOLVARAN_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TOLVARAN_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
