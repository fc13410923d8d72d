# Cross-builds the suite for 64-bit Windows with the mingw-w64 compilers of
# Debian (the -posix variants, whose C++ library has std::thread) and runs
# what the build runs, the tests included, under wine:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# scripts/windows.sh does this, and starts the wine server the tests use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KISS_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KISS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KISS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KISS_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KISS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe each, with the C and C++ runtimes and winpthread linked in: the
# programs run on a bare Windows without any DLL of the compiler.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# GoogleTest has no mingw build in Debian: the tests build it from the
# sources that libgtest-dev ships.
set(KISS_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built with the suite")

# CTest and gtest_discover_tests start every test program through wine.
find_program(KISS_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KISS_WINE})
# The tests are listed when CTest runs, with the wine server that the run
# starts, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# stb_image_write.h is header-only and the same for every target, but the
# cross build must not search the host's /usr/include: a folder of the build
# holds a link to its stb/ alone.
if(NOT STB_INCLUDE_DIR AND EXISTS /usr/include/stb/stb_image_write.h)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/kiss-stb)
  file(CREATE_LINK /usr/include/stb ${CMAKE_BINARY_DIR}/kiss-stb/stb SYMBOLIC)
  set(STB_INCLUDE_DIR ${CMAKE_BINARY_DIR}/kiss-stb CACHE PATH "Folder holding stb/stb_image_write.h")
endif()

# zlib linked in, not its DLL's import library.
set(ZLIB_LIBRARY /usr/${KISS_MINGW_TRIPLET}/lib/libz.a CACHE FILEPATH "zlib for the Windows build")
