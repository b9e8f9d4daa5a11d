# Cross-builds for 64-bit Windows with Debian's mingw-w64, in its posix-threads variant: the
# win32-threads variant has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(palvo_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${palvo_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${palvo_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${palvo_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${palvo_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: the programs run on a PC with nothing installed.
# No link time in the PE header: the same sources give the same programs, byte for byte.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
