# The shipped Windows build (preset windows-release): each shipped program optimised and stripped
# into bin/, its symbols kept beside it (<name>.debug, named in its .gnu_debuglink section), the
# same bytes from any folder, and signed when a code-signing key is given. The agent's MD5 is the
# appid the cloud sees, so it must belong to the version, not to the build.
if(QM_BUILD_TESTS OR QM_TEST_OVERRIDES)
  message(FATAL_ERROR "QM_WINDOWS_RELEASE is the shipped agent: build it without QM_BUILD_TESTS "
    "and QM_TEST_OVERRIDES")
endif()
if(NOT (MINGW AND CMAKE_CROSSCOMPILING))
  message(FATAL_ERROR "QM_WINDOWS_RELEASE is the MinGW-w64 build (preset windows-release)")
endif()

# No build folder, checkout or library cache path in the objects or their debug information (the
# sources are named from the checkout's root, so a debugger started there finds them), no compiler
# command line there either (ccache passes the same options in another order), and no link time
# stamp. The last matching map wins.
set(qm_reproducible_options
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
  -ffile-prefix-map=${QM_THIRD_PARTY_CACHE}=third_party
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=.
  -gno-record-gcc-switches)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${qm_reproducible_options}>")
# Not through ccache either: with CCACHE_BASEDIR it hands the compiler relative source paths, which
# the maps above do not match, and the debug information (so the debug link's checksum in the
# program) then depends on the build folder's depth.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER)
    message(STATUS "The release is built without ${CMAKE_${lang}_COMPILER_LAUNCHER}")
    set(CMAKE_${lang}_COMPILER_LAUNCHER "")
  endif()
endforeach()
add_link_options(-Wl,--no-insert-timestamp)

# The time every file of the release carries (setup's stored file times, the signing time):
# SOURCE_DATE_EPOCH when set, else the last commit's time, read again at each configure run.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QM_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE QM_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT QM_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "No release time: set SOURCE_DATE_EPOCH (seconds since 1970) outside a git "
    "checkout")
endif()

# Authenticode: both files, or neither (an unsigned release).
set(QM_SIGN_CERT "" CACHE FILEPATH "PEM certificate chain of the code-signing key (empty: unsigned)")
set(QM_SIGN_KEY "" CACHE FILEPATH "PEM private key that signs the shipped files")
set(QM_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the passphrase of QM_SIGN_KEY, if any")
set(QM_SIGN_TIMESTAMP_URL "" CACHE STRING
  "RFC 3161 time-stamp server (a time-stamped release is not reproducible)")
if(QM_SIGN_CERT OR QM_SIGN_KEY)
  foreach(file QM_SIGN_CERT QM_SIGN_KEY)
    if(NOT IS_ABSOLUTE "${${file}}" OR NOT EXISTS "${${file}}")
      message(FATAL_ERROR "Signing needs QM_SIGN_CERT and QM_SIGN_KEY, each the full path of an "
        "existing file; ${file} is \"${${file}}\"")
    endif()
  endforeach()
  set(QM_SIGN ON)
  # The signing settings reach scripts/sign-windows in its environment; being part of the
  # command, a change signs again.
  set(QM_SIGN_ENV ${CMAKE_COMMAND} -E env QM_SIGN_CERT=${QM_SIGN_CERT} QM_SIGN_KEY=${QM_SIGN_KEY}
    QM_SIGN_PASSWORD_FILE=${QM_SIGN_PASSWORD_FILE} QM_SIGN_TIMESTAMP_URL=${QM_SIGN_TIMESTAMP_URL}
    SOURCE_DATE_EPOCH=${QM_SOURCE_DATE_EPOCH})
  set(QM_SIGN_INPUTS ${QM_SIGN_CERT} ${QM_SIGN_KEY} ${QM_SIGN_PASSWORD_FILE})
  message(NOTICE "Signing the release with ${QM_SIGN_CERT}")
else()
  set(QM_SIGN OFF)
  set(QM_SIGN_ENV ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QM_SOURCE_DATE_EPOCH})
  set(QM_SIGN_INPUTS)
endif()

# The custom-command steps that sign FILE in place (none in an unsigned release). A shipped file
# made by a custom command (the MSI) adds them after its own steps.
function(qm_sign_steps file out)
  if(QM_SIGN)
    set(${out} COMMAND ${QM_SIGN_ENV} ${CMAKE_SOURCE_DIR}/scripts/sign-windows ${file} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(QM_SHIPPED_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# A shipped program or DLL: linked into unstripped/, then stripped into bin/ with its symbols beside
# it, then signed. Sets <target>_SHIPPED to the shipped file.
function(qm_ship_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/unstripped)
  # The file name, as CMake makes it (a file name in an OUTPUT cannot come from the target).
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    set(prefix "")
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  foreach(part prefix suffix)
    string(TOUPPER ${part} property)
    get_target_property(value ${target} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set(${part} "${value}")
    endif()
  endforeach()
  set(name ${prefix}${name})
  set(shipped ${QM_SHIPPED_DIR}/${name}${suffix})
  qm_sign_steps(${shipped} sign)
  set(signing "")
  if(QM_SIGN)
    set(signing ", signing it")
  endif()
  # objcopy stamps the PE header with SOURCE_DATE_EPOCH or the current time: keep the linker's 0,
  # so the program's bytes (and the agent's appid) depend on its code alone.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(OUTPUT ${shipped} ${shipped}.debug
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> ${shipped}.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${shipped}.debug $<TARGET_FILE:${target}>
      ${shipped}
    ${sign}
    DEPENDS ${target} ${QM_SIGN_INPUTS} ${CMAKE_SOURCE_DIR}/scripts/sign-windows
    COMMENT "Stripping ${name}${suffix} (symbols in ${name}${suffix}.debug)${signing}"
    VERBATIM)
  add_custom_target(${target}_shipped ALL DEPENDS ${shipped})
  set(${target}_SHIPPED ${shipped} PARENT_SCOPE)
endfunction()
