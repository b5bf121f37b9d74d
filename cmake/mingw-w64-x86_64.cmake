# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers of the POSIX thread model:
# the -win32 model has no std::thread or std::mutex in GCC 12, and once installed it becomes the
# unsuffixed x86_64-w64-mingw32-g++, so the -posix compilers are named here. Everything is
# linked statically, so there are no compiler DLLs to ship. (The programs add -municode for their
# wmain / wWinMain entries, which get the arguments as UTF-16; test programs keep GoogleTest's
# main.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
