# armhf (32-bit ARMv7, hard-float) with Debian's g++-arm-linux-gnueabihf, run
# under qemu-user.
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CROSS_DEBIAN_ARCHITECTURE armhf)
set(CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
