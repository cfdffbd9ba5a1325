# Cross-compiling the tools for 64-bit Windows with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64-posix). CMakePresets.json uses it (preset windows-x64);
# by hand:
#   cmake -S . -B build-windows-x64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBITEXT_BUILD_TESTS=OFF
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
# One self-contained executable per tool, with no runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# bitext.dll likewise, so that the DLL, too, needs only Windows' own.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
