# mipsel (32-bit MIPS, little-endian) with Debian's g++-mipsel-linux-gnu, run
# under qemu-user.
set(CROSS_TRIPLET mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CROSS_DEBIAN_ARCHITECTURE mipsel)
set(CROSS_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
