# Windows: the system libraries of the platform layer and the resources of the executable.
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE NOMINMAX)

if(MINGW)
  # Static C/C++ runtime and libraries: only system DLLs at run time.
  add_link_options(-static)
endif()
# The code's own check of what cmake/mingw-w64.cmake sets (MSVC: the same, given here).
if(MSVC)
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

add_library(qm_win32_system_libs INTERFACE)
target_link_libraries(qm_win32_system_libs INTERFACE advapi32 iphlpapi ole32 shell32 user32 gdi32
  msimg32 version)

set(QM_WIN32_RESOURCE_DIR ${CMAKE_SOURCE_DIR}/src/platform/win32/resources)

# The tray icon and menu images; test programs of the shell need them too.
add_library(qm_windows_test_resources OBJECT ${QM_WIN32_RESOURCE_DIR}/shell.rc)
target_include_directories(qm_windows_test_resources PRIVATE ${QM_WIN32_RESOURCE_DIR})
set(QM_APP_RESOURCE_MODULE Quillmark.exe)
target_compile_definitions(qm_windows_test_resources INTERFACE
  QM_APP_RESOURCE_MODULE="${QM_APP_RESOURCE_MODULE}")

# The Event Log's message table (source "Quillmark"), compiled from events.mc: windmc with
# MinGW-w64, mc with MSVC. The setup program names Quillmark.exe as the source's message file.
# English and Chinese tables, stored as Unicode (-U) from the UTF-8 file (windmc: -C 65001; mc
# reads a UTF-8 file as such).
if(MSVC)
  find_program(QM_MESSAGE_COMPILER mc REQUIRED)
  set(QM_MESSAGE_COMPILER_FLAGS -U)
else()
  find_program(QM_MESSAGE_COMPILER NAMES ${QM_MINGW_PREFIX}-windmc windmc REQUIRED)
  set(QM_MESSAGE_COMPILER_FLAGS -C 65001 -U)
endif()
set(QM_EVENT_MESSAGES_DIR ${CMAKE_BINARY_DIR}/event_messages)
add_custom_command(
  OUTPUT ${QM_EVENT_MESSAGES_DIR}/events.rc ${QM_EVENT_MESSAGES_DIR}/MSG00409.bin
    ${QM_EVENT_MESSAGES_DIR}/MSG00804.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_EVENT_MESSAGES_DIR}
  COMMAND ${QM_MESSAGE_COMPILER} ${QM_MESSAGE_COMPILER_FLAGS} -h ${QM_EVENT_MESSAGES_DIR}
    -r ${QM_EVENT_MESSAGES_DIR} ${QM_WIN32_RESOURCE_DIR}/events.mc
  DEPENDS ${QM_WIN32_RESOURCE_DIR}/events.mc
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  VERBATIM)

# Version, manifest (administrator rights), icon and menu images, and the event messages of the
# agent's executable. The manifest is the resource script's on every compiler: MSVC's linker
# would write one of its own.
function(qm_add_windows_resources target)
  target_sources(${target} PRIVATE ${QM_WIN32_RESOURCE_DIR}/app.rc ${QM_WIN32_RESOURCE_DIR}/shell.rc
    ${QM_EVENT_MESSAGES_DIR}/events.rc)
  target_include_directories(${target} PRIVATE ${QM_WIN32_RESOURCE_DIR} ${QM_EVENT_MESSAGES_DIR})
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
