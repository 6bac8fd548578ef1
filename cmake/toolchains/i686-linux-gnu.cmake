# i386 (32-bit x86) with Debian's g++-i686-linux-gnu. An x86-64 processor
# runs its code itself: the target's dynamic loader starts the programs with
# the target's libraries, so no emulator is involved (qemu-i386 hangs in
# forked children).
set(CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CROSS_DEBIAN_ARCHITECTURE i386)
set(CROSS_LOADER ON)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
