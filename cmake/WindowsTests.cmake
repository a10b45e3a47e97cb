# Tests of the MinGW-w64 build, run under Wine (scripts/wine-run is the emulator): the platform
# layer with the tray shell, the diagnostic log, and the common platform tests, so both layers meet
# one set of expectations. They read the resources of the linked Quillmark.exe beside them. The
# whole agent runs against the sandbox in scripts/test-windows.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

foreach(folder src/diag src/platform src/platform/win32)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_test.cpp
    ${CMAKE_SOURCE_DIR}/${folder}/testing/*.cpp)
  if(NOT sources)
    continue()
  endif()
  string(REPLACE "/" "_" name "${folder}")
  string(REGEX REPLACE "^src_" "" name "${name}")
  # Of the shared test helpers, only those these tests include (the others need OpenSSL and
  # cpp-httplib, which have no Windows builds here).
  set(support)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"testsupport/[A-Za-z0-9_]+\\.h\"")
    foreach(line ${includes})
      string(REGEX REPLACE ".*testsupport/([A-Za-z0-9_]+)\\.h.*" "\\1" helper "${line}")
      if(EXISTS ${CMAKE_SOURCE_DIR}/testsupport/${helper}.cpp)
        list(APPEND support ${CMAKE_SOURCE_DIR}/testsupport/${helper}.cpp)
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES support)
  add_executable(${name}_tests ${sources} ${support})
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE qm_core qm_windows_test_resources gtest gtest_main)
  if(folder STREQUAL "src/platform/win32")
    target_link_libraries(${name}_tests PRIVATE ws2_32)  # the TCP listener test's own socket
  endif()
  target_compile_definitions(${name}_tests PRIVATE QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QM_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_dependencies(${name}_tests quillmark)
  add_test(NAME ${name} COMMAND ${name}_tests WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endforeach()

# The agent's executable: GUI subsystem, only system DLLs at run time.
add_test(NAME quillmark_exe COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-windows-exe
  $<TARGET_FILE:quillmark>)

# A test launcher that starts a program in a window station no one sees, as the SYSTEM task runs
# the agent in session 0 (scripts/demo --no-desktop).
add_executable(run-without-desktop ${CMAKE_SOURCE_DIR}/tests/windows/run_without_desktop.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/companion.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/codepage.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/testing/hidden_desktop.cpp)
target_include_directories(run-without-desktop PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(run-without-desktop PRIVATE user32)
