# mips64el (64-bit MIPS, little-endian, the n64 ABI) with Debian's
# g++-mips64el-linux-gnuabi64, run under qemu-user. Its dynamic loader lies in
# lib64 of the target's root, its C library in lib.
set(CROSS_TRIPLET mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(CROSS_DEBIAN_ARCHITECTURE mips64el)
set(CROSS_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
