# The Windows setup program, Quillmark-<version>-setup.exe, made by scripts/make-setup with
# Debian's makensis from installer/*.nsi around the shipped programs: the agent, its console
# companion, the setup's helper DLL and the uninstall launcher (installer/helper). Its stored file
# times are the release time; when signing, NSIS signs the uninstaller proper before embedding it
# and the setup program last.
find_program(QM_MAKENSIS makensis)
if(NOT QM_MAKENSIS)
  message(FATAL_ERROR "makensis is missing: run 'scripts/install-deps windows'")
endif()

# The FILEs of a list of NAME=FILE inputs, into `out`.
function(qm_input_files out)
  set(files)
  foreach(input ${ARGN})
    string(REGEX REPLACE "^[^=]*=" "" file "${input}")
    list(APPEND files ${file})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# NAME=FILE: the files setup embeds, each known to the script as ${NAME}; make-setup adds the
# agent's icon as ICON_FILE.
set(QM_SETUP_INPUTS AGENT_EXE=${quillmark_SHIPPED} CONSOLE_EXE=${quillmark_console_SHIPPED}
  HELPER_DLL=${quillmark_setup_SHIPPED} UNINSTALL_LAUNCHER=${qm_uninstall_launcher_SHIPPED})

set(QM_SETUP_EXE ${CMAKE_BINARY_DIR}/Quillmark-${PROJECT_VERSION}-setup.exe)
qm_input_files(qm_setup_files ${QM_SETUP_INPUTS})
set(qm_make_setup_sign)
set(qm_signed "")
if(QM_SIGN)
  set(qm_make_setup_sign --sign)
  set(qm_signed " (signed)")
endif()
file(GLOB QM_INSTALLER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/installer/*.nsi
  ${CMAKE_SOURCE_DIR}/installer/*.nsh ${CMAKE_SOURCE_DIR}/installer/images/*.bmp)
# The scripts are UTF-8 (the Chinese texts); a warning, such as a text missing in one language,
# fails the build.
add_custom_command(OUTPUT ${QM_SETUP_EXE}
  COMMAND ${QM_SIGN_ENV} ${CMAKE_SOURCE_DIR}/scripts/make-setup --version ${PROJECT_VERSION}
    ${qm_make_setup_sign} --work-dir ${CMAKE_BINARY_DIR}/setup-stage ${QM_SETUP_EXE}
    ${QM_SETUP_INPUTS}
  DEPENDS ${qm_setup_files} ${QM_INSTALLER_SOURCES} ${QM_SIGN_INPUTS}
    ${CMAKE_SOURCE_DIR}/installer/quillmark.wxs
    ${CMAKE_SOURCE_DIR}/src/platform/win32/resources/quillmark.ico
    ${CMAKE_SOURCE_DIR}/scripts/make-setup ${CMAKE_SOURCE_DIR}/scripts/sign-windows
  COMMENT "Building Quillmark-${PROJECT_VERSION}-setup.exe${qm_signed}"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${QM_SETUP_EXE})

# The MSI package, Quillmark-<version>.msi, made by scripts/make-msi with wixl from
# installer/quillmark.wxs around the same shipped programs, the helper DLL as its custom actions;
# signed after it is made.
foreach(tool wixl msibuild)
  find_program(QM_${tool} ${tool})
  if(NOT QM_${tool})
    message(FATAL_ERROR "${tool} is missing: run 'scripts/install-deps windows'")
  endif()
endforeach()
set(QM_MSI_INPUTS AGENT_EXE=${quillmark_SHIPPED} CONSOLE_EXE=${quillmark_console_SHIPPED}
  HELPER_DLL=${quillmark_setup_SHIPPED})
set(QM_MSI ${CMAKE_BINARY_DIR}/Quillmark-${PROJECT_VERSION}.msi)
qm_input_files(qm_msi_files ${QM_MSI_INPUTS})
qm_sign_steps(${QM_MSI} qm_msi_sign)
add_custom_command(OUTPUT ${QM_MSI}
  COMMAND ${QM_SIGN_ENV} ${CMAKE_SOURCE_DIR}/scripts/make-msi --version ${PROJECT_VERSION}
    --work-dir ${CMAKE_BINARY_DIR}/msi-stage ${QM_MSI} ${QM_MSI_INPUTS}
  ${qm_msi_sign}
  DEPENDS ${qm_msi_files} ${CMAKE_SOURCE_DIR}/installer/quillmark.wxs
    ${CMAKE_SOURCE_DIR}/installer/msi-fixups.sql
    ${CMAKE_SOURCE_DIR}/src/platform/win32/resources/quillmark.ico ${QM_SIGN_INPUTS}
    ${CMAKE_SOURCE_DIR}/scripts/make-msi ${CMAKE_SOURCE_DIR}/scripts/msi-summary-info
    ${CMAKE_SOURCE_DIR}/scripts/sign-windows
  COMMENT "Building Quillmark-${PROJECT_VERSION}.msi${qm_signed}"
  VERBATIM)
add_custom_target(msi_package ALL DEPENDS ${QM_MSI})
