# armel (32-bit ARMv5TE, soft-float) with Debian's g++-arm-linux-gnueabi, run
# under qemu-user.
set(CROSS_TRIPLET arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(CROSS_DEBIAN_ARCHITECTURE armel)
set(CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
