# Cross-compiling for Windows with Debian's mingw-w64 (posix thread model);
# the including toolchain file sets VANTREL_MINGW_CPU to i686 or x86_64.
set(triplet ${VANTREL_MINGW_CPU}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VANTREL_MINGW_CPU})
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Under 64-bit Wine, "wine" is scripts/wine-env.sh's own launcher, first on PATH.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
