# riscv64 (RV64GC) with Debian's g++-riscv64-linux-gnu, run under qemu-user.
set(CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CROSS_DEBIAN_ARCHITECTURE riscv64)
set(CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
