# Cross-compile for 64-bit Windows.
set(VANTREL_MINGW_CPU x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
