# Cross build for 32-bit Arm (armhf, hard float); long double is double there.
# The output must not change. Run the result with qemu-arm.
set(TOLVARAN_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TOLVARAN_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
