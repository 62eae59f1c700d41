# Cross build for IBM Z (s390x), big-endian; long double is IEEE binary128 there.
# The output must not change. Run the result with qemu-s390x.
set(TOLVARAN_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TOLVARAN_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
