# Cross-builds the Windows parts (the platform layer and the Direct3D 12 back end, with their
# tests) with Debian's MinGW-w64 in its POSIX-threads variant, which has std::thread. Programs are
# linked statically so that they run under Wine without the compiler's run-time DLLs.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine's 64-bit loader.
find_program(QUORIX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT QUORIX_WINE64)
    find_program(QUORIX_WINE64 NAMES wine64 wine)
endif()
if(QUORIX_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIX_WINE64})
endif()
