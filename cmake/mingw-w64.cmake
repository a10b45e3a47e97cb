# Cross-compiling for Windows with Debian's MinGW-w64 (posix thread model, for std::thread).
# QM_MINGW_ARCH: i686 (the shipped 32-bit build, default) or x86_64. Test programs run under Wine
# through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT QM_MINGW_ARCH)
  set(QM_MINGW_ARCH i686)
endif()
set(QM_MINGW_ARCH ${QM_MINGW_ARCH} CACHE STRING "i686 (the release) or x86_64")
if(NOT QM_MINGW_ARCH MATCHES "^(i686|x86_64)$")
  message(FATAL_ERROR "QM_MINGW_ARCH is i686 or x86_64, not ${QM_MINGW_ARCH}")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${QM_MINGW_ARCH})

set(QM_MINGW_PREFIX ${QM_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${QM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything built with this file, the libraries built from source included: Windows 7 SP1's API
# (a later function is looked up at run time, never imported; scripts/check-windows-imports
# checks), and a 64-bit time_t, which MinGW's i686 default with msvcrt is not (dates break in 2038).
set(qm_target_flags "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -D__MINGW_USE_VC2005_COMPAT")
set(CMAKE_C_FLAGS_INIT "${qm_target_flags}")
set(CMAKE_CXX_FLAGS_INIT "${qm_target_flags}")
set(CMAKE_RC_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")

# Libraries built from source for the agent configure without running anything.
if(NOT QM_MINGW_NO_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
