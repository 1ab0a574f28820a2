# Toolchain file for the Windows build: mingw-w64 for 64-bit Windows, the
# POSIX thread model (std::thread, std::mutex and friends over winpthreads;
# the win32 model lacks them). Used by the windows pass of scripts/test and
# by scripts/build-windows-deps for the third-party libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

# Programs (the host and the test programs) are linked by LLVM's linker
# (Debian's lld, which links for Windows when the driver asks for the i386pep
# emulation): the toolchain's own linker takes a minute or more for each test
# program of the unoptimised build, lld about a second. The driver is
# configured with a fixed linker that -fuse-ld cannot replace, so
# MinGW-w64-lld.specs names the program the driver runs in place of collect2,
# which here only starts the linker (the build has no link-time
# optimisation). DLLs, the plug-in among them, stay with the toolchain's
# linker: Debian 12's lld 14 crashes linking Mirvo.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=${CMAKE_CURRENT_LIST_DIR}/MinGW-w64-lld.specs")

# Libraries and headers come from the toolchain's own tree and from the
# third-party prefix the build adds to CMAKE_FIND_ROOT_PATH; programs (the
# shader compiler, the validator) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
