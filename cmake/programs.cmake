# How the three programs themselves are compiled and linked, in every build.
#
# libstdc++ and libgcc are linked in, so the C library is the one shared
# library a program needs, and the Debian package depends on libc6 alone.
#
# With HARDENING on, they get Debian's hardening flags, the set that
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on Debian 12:
# _FORTIFY_SOURCE=2 (only where the build optimises: glibc ignores it, with a
# warning, at -O0), -fstack-protector-strong, the format checks, and full
# RELRO with immediate binding (-z relro -z now); and they are built as
# position-independent executables, as Debian's compilers do by default.
#
# A Windows build links everything in (-static): libstdc++, libgcc and the
# MinGW threads library, which a plain Windows machine lacks, so that the
# programs need only the system's own DLLs. Its hardening is the PE set:
# address-space randomisation with 64-bit entropy (--dynamicbase,
# --high-entropy-va) and no execution from data pages (--nxcompat), with the
# stack protector and the format checks; the ELF flags do not apply, and
# fortify has no C library support there.

option(HARDENING "Build the programs with Debian's hardening flags" ON)

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# program_flags(<target>): applies the above to one program target, and gives
# it the project's version.
function(program_flags target)
  # What --version prints.
  target_compile_definitions(${target} PRIVATE BATCHTOOLS_VERSION="${PROJECT_VERSION}")
  # 64-bit file offsets and inode numbers on a 32-bit target too, so that
  # fstat and stat answer for a file with a large inode number (overlayfs
  # with xino, XFS, NFS) instead of failing with EOVERFLOW, which the run
  # would have to report as a file it cannot examine.
  if(NOT WIN32)
    target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
    if(HARDENING)
      target_compile_options(${target} PRIVATE -fstack-protector-strong -Wformat -Werror=format-security)
      target_link_options(${target} PRIVATE -fstack-protector-strong
        LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat)
    endif()
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  if(HARDENING)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    target_compile_options(${target} PRIVATE -fstack-protector-strong -Wformat -Werror=format-security)
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()
