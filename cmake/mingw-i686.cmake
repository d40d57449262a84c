# Cross-compile for 32-bit Windows.
set(VANTREL_MINGW_CPU i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
