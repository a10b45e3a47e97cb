# One test program per source folder, made of the *_test.cpp files beside the code.
find_package(GTest REQUIRED)
include(GoogleTest)

# Helpers shared by the test programs (temporary folders, loopback servers, test CAs).
file(GLOB QM_TESTSUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/testsupport/*.cpp)
add_library(qm_testsupport STATIC ${QM_TESTSUPPORT_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(qm_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_link_libraries(qm_testsupport PUBLIC qm_core qm_test_deps GTest::gtest GTest::gmock)
target_compile_definitions(qm_testsupport PUBLIC
  QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QM_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

# Whether a source file needs the sandbox simulators: it includes one of their headers, itself or
# through the project's own headers.
function(qm_needs_simulators file out)
  set(pending ${file})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    file(STRINGS ${current} lines REGEX "^#include \"[^\"]+\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      if(header MATCHES "^sandbox/")
        set(${out} ON PARENT_SCOPE)
        return()
      endif()
      foreach(base ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
        if(EXISTS ${base}/${header})
          list(APPEND pending ${base}/${header})
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# Without the simulators (QM_BUILD_TOOLS off, as on the MSVC build) the tests that talk to them are
# left out.
set(qm_simulators_built OFF)
if(QM_BUILD_TOOLS AND EXISTS ${CMAKE_SOURCE_DIR}/tools/sandbox/CMakeLists.txt)
  set(qm_simulators_built ON)
endif()

function(qm_folder_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_test.cpp
    ${CMAKE_SOURCE_DIR}/${folder}/testing/*.cpp)
  if(NOT qm_simulators_built)
    foreach(source ${sources})
      qm_needs_simulators(${source} needs)
      if(needs)
        list(REMOVE_ITEM sources ${source})
        string(REPLACE "${CMAKE_SOURCE_DIR}/" "" shown ${source})
        message(STATUS "Without the simulators: no ${shown}")
      endif()
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "${folder}")
  string(REGEX REPLACE "^src_" "" name "${name}")
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE qm_testsupport GTest::gtest_main)
  if(WIN32)
    target_link_libraries(${name}_tests PRIVATE qm_windows_test_resources)
  endif()
  # Tests that start the agent share its machine-wide single-instance guard: one at a time.
  set(lock "")
  if(name STREQUAL "tests")
    set(lock RESOURCE_LOCK quillmark_agent)
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ${lock})
endfunction()

foreach(folder src/diag src/codec src/cloud src/net src/local src/collect src/record src/app
    src/lang src/platform src/platform/${QM_PLATFORM_DIR} tests)
  qm_folder_tests(${folder})
endforeach()

# Run tests and end-to-end tests work against the sandbox simulators; the end-to-end tests start
# the built agent.
foreach(program collect_tests tests_tests)
  if(TARGET ${program})
    target_link_libraries(${program} PRIVATE $<TARGET_NAME_IF_EXISTS:qm_sim>)
  endif()
endforeach()
if(TARGET tests_tests AND TARGET quillmark)
  add_dependencies(tests_tests quillmark)
endif()
