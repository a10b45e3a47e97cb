# The agent's libraries for the MinGW-w64 build. Debian ships no MinGW builds of libcurl and
# jsoncpp, so both are built here from pristine upstream archives (checked against SHA256SUMS),
# static, out of tree, into build/third_party/<name>-<key>, where the key is made of the archive's
# checksum and the build options: a warm build finds them there and builds nothing. zlib is Debian's
# MinGW package; spdlog and fmt are header-only from the Debian headers.

if(DEFINED ENV{QM_THIRD_PARTY_DIR})
  set(qm_third_party_default "$ENV{QM_THIRD_PARTY_DIR}")
else()
  set(qm_third_party_default "${CMAKE_SOURCE_DIR}/../shared/third_party")
endif()
set(QM_THIRD_PARTY_DIR "${qm_third_party_default}" CACHE PATH
  "Folder with the upstream source archives of libcurl and jsoncpp and their SHA256SUMS")
# Several checkouts on one machine can share one set of built libraries through the environment.
if(DEFINED ENV{QM_THIRD_PARTY_CACHE})
  set(qm_third_party_cache_default "$ENV{QM_THIRD_PARTY_CACHE}")
else()
  set(qm_third_party_cache_default "${CMAKE_SOURCE_DIR}/build/third_party")
endif()
set(QM_THIRD_PARTY_CACHE "${qm_third_party_cache_default}" CACHE PATH
  "Where the Windows builds of libcurl and jsoncpp are kept, one folder per archive and options")
get_filename_component(qm_archives "${QM_THIRD_PARTY_DIR}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")

set(QM_CURL_ARCHIVE curl-8.19.0.tar.xz)
set(QM_JSONCPP_ARCHIVE jsoncpp-1.9.5.tar.xz)
set(QM_MINGW_ROOT /usr/${QM_MINGW_PREFIX})

# Everything missing at once, so one message says what to provide.
set(qm_missing)
foreach(file SHA256SUMS ${QM_CURL_ARCHIVE} ${QM_JSONCPP_ARCHIVE})
  if(NOT EXISTS "${qm_archives}/${file}")
    list(APPEND qm_missing "${qm_archives}/${file}")
  endif()
endforeach()
foreach(file ${QM_MINGW_ROOT}/lib/libz.a ${QM_MINGW_ROOT}/include/zlib.h
    /usr/include/spdlog/spdlog.h /usr/include/fmt/format.h)
  if(NOT EXISTS ${file})
    list(APPEND qm_missing "${file} (run scripts/install-deps)")
  endif()
endforeach()
if(qm_missing)
  list(JOIN qm_missing "\n  " qm_missing_text)
  message(FATAL_ERROR "The Windows build needs these files, which are missing:\n  "
    "${qm_missing_text}\nThe archives are looked for in QM_THIRD_PARTY_DIR (${qm_archives}); "
    "set it, as a CMake or environment variable, to the folder that holds them.")
endif()

# The expected checksum of an archive, from SHA256SUMS; a different file is refused.
function(qm_verified_archive name out_sha)
  file(STRINGS "${qm_archives}/SHA256SUMS" lines REGEX " [ *]?${name}$")
  if(NOT lines)
    message(FATAL_ERROR "${qm_archives}/SHA256SUMS lists no checksum of ${name}")
  endif()
  list(GET lines 0 line)
  string(REGEX REPLACE "^([0-9a-fA-F]+) .*" "\\1" expected "${line}")
  string(TOLOWER "${expected}" expected)
  file(SHA256 "${qm_archives}/${name}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${qm_archives}/${name} does not match SHA256SUMS "
      "(expected ${expected}, found ${actual}); use the pristine archive")
  endif()
  set(${out_sha} ${actual} PARENT_SCOPE)
endfunction()

# Runs one build step with its output appended to `log`; stops the configure run when it fails.
function(qm_logged_step log)
  string(REPLACE ";" " " shown "${ARGN}")
  file(APPEND "${log}" "\n$ ${shown}\n")
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE output
    RESULT_VARIABLE result)
  file(APPEND "${log}" "${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "A build step of the Windows libraries failed (${result}); see ${log}")
  endif()
endfunction()

# Unpacks an archive and builds it with CMake and the MinGW toolchain into
# ${QM_THIRD_PARTY_CACHE}/<stem>-<key>; sets out_prefix to that folder. A stamp file marks a
# finished build; a lock keeps two configure runs from building the same library at once.
function(qm_third_party_library name options out_prefix)
  qm_verified_archive(${name} sha)
  string(REGEX REPLACE "\\.tar\\..*$" "" stem "${name}")
  # The toolchain file's text: its target flags (Windows version, time_t) are part of the build.
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/mingw-w64.cmake toolchain)
  string(SHA256 key "${sha};${options};${CMAKE_CXX_COMPILER};${toolchain}")
  string(SUBSTRING "${key}" 0 16 key)
  set(prefix "${QM_THIRD_PARTY_CACHE}/${stem}-${key}")
  set(${out_prefix} "${prefix}" PARENT_SCOPE)
  if(EXISTS "${prefix}/.built")
    return()
  endif()
  file(MAKE_DIRECTORY "${QM_THIRD_PARTY_CACHE}")
  file(LOCK "${prefix}.lock" GUARD FUNCTION TIMEOUT 1800)
  if(EXISTS "${prefix}/.built")
    return()
  endif()

  set(work "${QM_THIRD_PARTY_CACHE}/work/${stem}-${key}")
  file(REMOVE_RECURSE "${work}" "${prefix}")
  file(MAKE_DIRECTORY "${work}")
  message(NOTICE "Building ${stem} for Windows from ${name}, once (several minutes; kept in ${prefix})")
  file(ARCHIVE_EXTRACT INPUT "${qm_archives}/${name}" DESTINATION "${work}")
  set(log "${work}/build.log")
  qm_logged_step("${log}" ${CMAKE_COMMAND} -S ${work}/${stem} -B ${work}/build -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/mingw-w64.cmake
    -DQM_MINGW_ARCH=${QM_MINGW_ARCH} -DQM_MINGW_NO_EMULATOR=ON -DCMAKE_INSTALL_PREFIX=${prefix} ${options})
  qm_logged_step("${log}" ${CMAKE_COMMAND} --build ${work}/build)
  qm_logged_step("${log}" ${CMAKE_COMMAND} --install ${work}/build)
  file(WRITE "${prefix}/.built" "${sha} ${name}\n")
  file(REMOVE_RECURSE "${work}")
endfunction()

# libcurl: HTTP(S) only, Schannel for TLS, zlib; every optional library off.
set(qm_curl_options
  -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
  -DBUILD_EXAMPLES=OFF -DBUILD_LIBCURL_DOCS=OFF -DBUILD_MISC_DOCS=OFF -DENABLE_CURL_MANUAL=OFF
  -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON
  -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF
  -DUSE_NGHTTP2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_BROTLI=OFF
  -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR=${QM_MINGW_ROOT}/include
  -DZLIB_LIBRARY=${QM_MINGW_ROOT}/lib/libz.a -DCURL_USE_PKGCONFIG=OFF -DPICKY_COMPILER=OFF
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_TARGET_WINDOWS_VERSION=0x0601)
qm_third_party_library(${QM_CURL_ARCHIVE} "${qm_curl_options}" QM_CURL_PREFIX)

# jsoncpp: the same version as on Linux, so the reader behaves identically.
set(qm_jsoncpp_options
  -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_TESTS=OFF
  -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF
  -DJSONCPP_WITH_CMAKE_PACKAGE=OFF)
qm_third_party_library(${QM_JSONCPP_ARCHIVE} "${qm_jsoncpp_options}" QM_JSONCPP_PREFIX)

add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${QM_MINGW_ROOT}/lib/libz.a
  INTERFACE_INCLUDE_DIRECTORIES ${QM_MINGW_ROOT}/include)

add_library(CURL::libcurl STATIC IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES IMPORTED_LOCATION ${QM_CURL_PREFIX}/lib/libcurl.a
  INTERFACE_INCLUDE_DIRECTORIES ${QM_CURL_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;ws2_32;crypt32;bcrypt;secur32;iphlpapi;advapi32")

add_library(JsonCpp::JsonCpp STATIC IMPORTED)
set_target_properties(JsonCpp::JsonCpp PROPERTIES
  IMPORTED_LOCATION ${QM_JSONCPP_PREFIX}/lib/libjsoncpp.a
  INTERFACE_INCLUDE_DIRECTORIES ${QM_JSONCPP_PREFIX}/include)

# spdlog over fmt, both header-only. Only these two folders of /usr/include are visible (its C
# library headers are the host's), through links in the build folder.
set(qm_header_links ${CMAKE_BINARY_DIR}/header-only-include)
file(MAKE_DIRECTORY ${qm_header_links})
foreach(name spdlog fmt)
  file(CREATE_LINK /usr/include/${name} ${qm_header_links}/${name} SYMBOLIC)
endforeach()
add_library(qm_spdlog_header_only INTERFACE)
target_include_directories(qm_spdlog_header_only SYSTEM INTERFACE ${qm_header_links})
target_compile_definitions(qm_spdlog_header_only INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)

find_package(Threads REQUIRED)
add_library(qm_deps INTERFACE)
target_link_libraries(qm_deps INTERFACE CURL::libcurl ZLIB::ZLIB JsonCpp::JsonCpp
  qm_spdlog_header_only Threads::Threads)
