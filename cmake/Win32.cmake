# Windows: the system libraries of the platform layer and the resources of the executable.
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE NOMINMAX)

if(MINGW)
  # Static C/C++ runtime and libraries: only system DLLs at run time.
  add_link_options(-static)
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

# Version, manifest (administrator rights), icon and menu images of the agent's executable. The
# manifest is the resource script's on every compiler: MSVC's linker would write one of its own.
function(qm_add_windows_resources target)
  target_sources(${target} PRIVATE ${QM_WIN32_RESOURCE_DIR}/app.rc ${QM_WIN32_RESOURCE_DIR}/shell.rc)
  target_include_directories(${target} PRIVATE ${QM_WIN32_RESOURCE_DIR})
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
