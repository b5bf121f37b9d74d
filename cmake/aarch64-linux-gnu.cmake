# Cross-building for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu). ICU
# and GoogleTest are Debian's arm64 packages installed beside the native ones through multiarch
# (scripts/install-deps --arm64), so they live in /usr/lib/aarch64-linux-gnu and share
# /usr/include; CMAKE_LIBRARY_ARCHITECTURE points the searches there. Test programs, and the
# listing of their tests after each build, run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Only the arm64 libraries may be found; programs (qemu, the native tools) are the build
# machine's own.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(QUILLMARK_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMARK_QEMU_AARCH64})
