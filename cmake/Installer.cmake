# The Windows setup program, Quillmark-<version>-setup.exe, made by NSIS from installer/*.nsi
# around the agent and its helper DLL (makensis from Debian's nsis package, or NSIS on a Windows
# machine).
add_subdirectory(${CMAKE_SOURCE_DIR}/installer/helper ${CMAKE_BINARY_DIR}/installer-helper)

find_program(QM_MAKENSIS makensis PATHS "C:/Program Files (x86)/NSIS" "C:/Program Files/NSIS")
if(NOT QM_MAKENSIS)
  message(STATUS "makensis not found: no setup program (install NSIS)")
  return()
endif()

set(QM_SETUP_EXE ${CMAKE_BINARY_DIR}/Quillmark-${PROJECT_VERSION}-setup.exe)
file(GLOB QM_INSTALLER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/installer/*.nsi
  ${CMAKE_SOURCE_DIR}/installer/*.nsh ${CMAKE_SOURCE_DIR}/installer/images/*.bmp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/resources/quillmark.ico)
# The scripts are UTF-8 (the Chinese texts); a warning, such as a text missing in one language,
# fails the build.
add_custom_command(OUTPUT ${QM_SETUP_EXE}
  COMMAND ${QM_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
    -DAGENT_EXE=$<TARGET_FILE:quillmark> -DHELPER_DLL=$<TARGET_FILE:quillmark_setup>
    -DUNINSTALL_LAUNCHER=$<TARGET_FILE:qm_uninstall_launcher>
    -DOUTFILE=${QM_SETUP_EXE} ${CMAKE_SOURCE_DIR}/installer/quillmark.nsi
  DEPENDS quillmark quillmark_setup qm_uninstall_launcher ${QM_INSTALLER_SOURCES}
  COMMENT "Building Quillmark-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${QM_SETUP_EXE})
