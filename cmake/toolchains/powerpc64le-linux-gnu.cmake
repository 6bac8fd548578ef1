# ppc64el (64-bit POWER8, little-endian) with Debian's g++-powerpc64le-linux-gnu,
# run under qemu-user.
set(CROSS_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CROSS_DEBIAN_ARCHITECTURE ppc64el)
set(CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
