# Libraries the agent links, gathered behind one interface target.
if(MINGW AND CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsThirdParty.cmake)
  return()
endif()

find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(Threads REQUIRED)

add_library(qm_deps INTERFACE)
if(TARGET JsonCpp::JsonCpp)
  set(QM_JSONCPP JsonCpp::JsonCpp)
else()
  set(QM_JSONCPP jsoncpp_lib)
endif()
target_link_libraries(qm_deps INTERFACE CURL::libcurl ZLIB::ZLIB ${QM_JSONCPP} spdlog::spdlog
  Threads::Threads)

# Test-only and tool-only dependencies: never linked into the agent.
if(QM_BUILD_TESTS OR QM_BUILD_TOOLS OR QM_BUILD_BENCH)
  find_package(OpenSSL REQUIRED)
  find_package(httplib CONFIG QUIET)  # vcpkg on Windows; Debian ships a pkg-config file
  if(TARGET httplib::httplib)
    set(QM_HTTPLIB httplib::httplib)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    set(QM_HTTPLIB PkgConfig::HTTPLIB)
  endif()
  add_library(qm_test_deps INTERFACE)
  target_link_libraries(qm_test_deps INTERFACE ${QM_HTTPLIB} OpenSSL::SSL OpenSSL::Crypto)
endif()
