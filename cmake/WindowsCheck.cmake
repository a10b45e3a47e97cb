# The Windows build on a machine without Windows builds of libcurl, jsoncpp and spdlog (a Debian
# machine with MinGW-w64): every agent source is compiled against the Windows headers, and the
# parts that need none of those libraries (the platform layer with the tray shell, and the
# diagnostic log over header-only spdlog) are linked into test programs that run under Wine.
# The full agent is linked on Windows with MSVC and vcpkg (preset windows-msvc).

# Static runtime: the programs run under Wine without MinGW DLLs on its search path.
add_link_options(-static)

# The library headers the agent includes, taken from the host's header-only trees. Only these
# folders are visible, never /usr/include itself (its C library headers are the host's).
set(QM_SHIM_INCLUDE ${CMAKE_BINARY_DIR}/shim-include)
file(MAKE_DIRECTORY ${QM_SHIM_INCLUDE})
file(GLOB QM_CURL_DIRS /usr/include/curl /usr/include/*-linux-gnu*/curl)
list(GET QM_CURL_DIRS 0 QM_CURL_DIR)
foreach(entry "json=/usr/include/jsoncpp/json" "curl=${QM_CURL_DIR}" "spdlog=/usr/include/spdlog"
    "fmt=/usr/include/fmt" "zlib.h=/usr/include/zlib.h" "zconf.h=/usr/include/zconf.h")
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 target)
  if(NOT EXISTS ${target})
    message(FATAL_ERROR "Windows check build: ${target} is missing (run scripts/install-deps)")
  endif()
  file(CREATE_LINK ${target} ${QM_SHIM_INCLUDE}/${name} SYMBOLIC)
endforeach()

add_library(qm_shim_headers INTERFACE)
target_include_directories(qm_shim_headers SYSTEM INTERFACE ${QM_SHIM_INCLUDE})
# spdlog is compiled in (header-only) over header-only fmt; Debian's spdlog uses external fmt.
target_compile_definitions(qm_shim_headers INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY
  CURL_STATICLIB)

# 1. Compile check: every source of the agent, its entry included (with 2. below).
file(GLOB_RECURSE QM_ALL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER QM_ALL_SOURCES EXCLUDE REGEX "_test\\.cpp$")
list(FILTER QM_ALL_SOURCES EXCLUDE REGEX "/testing/")
list(FILTER QM_ALL_SOURCES EXCLUDE REGEX "/platform/posix/")
# The platform layer and the log are compiled below, for the tests.
list(FILTER QM_ALL_SOURCES EXCLUDE REGEX "/src/(platform|diag)/")
add_library(qm_windows_compile_check OBJECT ${QM_ALL_SOURCES}
  ${CMAKE_SOURCE_DIR}/cmake/windows_shim_probe.cpp)
target_include_directories(qm_windows_compile_check PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(qm_windows_compile_check PRIVATE qm_shim_headers)

# 2. What links without the missing libraries: the platform layer and the diagnostic log.
file(GLOB QM_WIN_LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/*.cpp ${CMAKE_SOURCE_DIR}/src/diag/*.cpp)
list(FILTER QM_WIN_LAYER_SOURCES EXCLUDE REGEX "_test\\.cpp$")
add_library(qm_win_layer STATIC ${QM_WIN_LAYER_SOURCES})
target_include_directories(qm_win_layer PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(qm_win_layer PUBLIC qm_shim_headers qm_win32_system_libs)

# The version, manifest and language resources of Quillmark.exe, in a resource-only module that
# the tests read as data (the agent itself is not linked here).
add_library(quillmark_resources SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
set_target_properties(quillmark_resources PROPERTIES PREFIX "")
qm_add_windows_resources(quillmark_resources)

if(QM_BUILD_TESTS)
  enable_testing()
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
    # Of the shared test helpers, only those these tests include (the others need libraries that
    # are missing here).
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
    target_link_libraries(${name}_tests PRIVATE qm_win_layer qm_windows_test_resources gtest
      gtest_main)
    target_compile_definitions(${name}_tests PRIVATE QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      QM_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    add_dependencies(${name}_tests quillmark_resources)
    add_test(NAME ${name} COMMAND ${name}_tests WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endforeach()
endif()
