# Cross build for 64-bit RISC-V (riscv64); long double is IEEE binary128 there.
# The output must not change. Run the result with qemu-riscv64.
set(TOLVARAN_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TOLVARAN_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
