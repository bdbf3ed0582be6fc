# Builds QUENDIX.COM for MS-DOS with Debian's own g++ (-m16): a tiny-model
# .COM, code, data and stack in one 64 KiB segment, for a 386 or later. The
# C++ headers are those of the 32-bit multilib packages (libc6-dev-i386,
# lib32stdc++-12-dev); no library is linked: the start-up and run-time are
# our own (src/dos_runtime/).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_COMPILER gcc)
set(QUENDIX_DOS ON)

# No program links without our start-up: CMake's compiler check builds a
# library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The 386's instruction set and nothing later; no exceptions, no type
# information, no unwind tables, no stack protector, nothing that needs a
# library; each function in a section of its own, so that the link drops
# what nobody calls; function statics without the thread guard.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -fno-pic -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-asynchronous-unwind-tables -fno-stack-protector -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
