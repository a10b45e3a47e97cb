; Setup of the Quillmark agent: Quillmark.exe in Program Files, quillmark.ini from the command
; line or the settings page, a logon task, and an uninstaller.
;
;   makensis -DVERSION=5.0.0.5 -DAGENT_EXE=path\Quillmark.exe -DOUTFILE=path\setup.exe quillmark.nsi
;
; Silent deployment:
;   Quillmark-<version>-setup.exe /S /COLLECT_KEY=... /LOG_KEY=... /INFOQRY_APPID=...
;       /URL_D=https://... /URL_YKP=https://... [/CA_BUNDLE=C:\...\ca.pem]
;       [/LOCAL_CLIENT_URL=http://...] [/D=C:\other folder]
; Without any setting an existing quillmark.ini is kept (an upgrade). Exit status 0 on success,
; 87 when settings are missing or malformed, 5 without administrator rights, 2 when a step fails
; (1 is NSIS's own for a cancelled interactive setup).

!ifndef VERSION | AGENT_EXE | OUTFILE
  !error "define VERSION, AGENT_EXE and OUTFILE (-DVERSION=... -DAGENT_EXE=... -DOUTFILE=...)"
!endif

; A signed release (scripts/make-setup --sign): the uninstaller is signed before setup embeds it,
; setup itself last.
!ifdef SIGN_COMMAND
  !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
  !finalize '${SIGN_COMMAND} "%1"' = 0
!endif

Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmark"
!define EXIT_BAD_SETTINGS 87
!define EXIT_NOT_ADMIN 5
!define EXIT_STEP_FAILED 2

Name "Quillmark ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quillmark"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Quillmark"
VIAddVersionKey "FileDescription" "Quillmark setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" ""

!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include x64.nsh
!include "settings.nsh"
!include "task.nsh"

Var KeepSettings ; 1: upgrade without settings, the installed quillmark.ini stays

; Tells why setup stops: on standard error and in %TEMP%\quillmark-setup.log when silent (a fleet
; tool reads the exit status), in a message box otherwise. Never called with a setting's value.
!macro ReportFailure MESSAGE CODE
  Push "${MESSAGE}"
  Call WriteFailure
  SetErrorLevel ${CODE}
!macroend

Function WriteFailure
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $0 "Quillmark setup: $0"
  ${If} ${Silent}
    System::Call 'kernel32::GetStdHandle(i -12) p .r1'
    ${If} $1 P<> 0
    ${AndIf} $1 P<> -1
      StrCpy $2 "$0$\r$\n"
      StrLen $3 $2
      System::Call 'kernel32::WriteFile(p r1, m r2, i r3, *i .r3, p 0)'
    ${EndIf}
    ClearErrors
    FileOpen $1 "$TEMP\quillmark-setup.log" a
    ${IfNot} ${Errors}
      FileSeek $1 0 END
      FileWrite $1 "$0$\r$\n"
      FileClose $1
    ${EndIf}
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "$0"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    !insertmacro ReportFailure "Quillmark needs 64-bit Windows." ${EXIT_STEP_FAILED}
    Quit
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    !insertmacro ReportFailure "administrator rights are needed to install Quillmark." ${EXIT_NOT_ADMIN}
    Quit
  ${EndIf}
  Call ReadSettingArguments
  StrCpy $KeepSettings 0
  ${If} $SettingsGiven = 0
  ${AndIf} ${FileExists} "$INSTDIR\quillmark.ini"
    StrCpy $KeepSettings 1
  ${ElseIf} ${Silent}
    Call CheckSettings
    ${If} $SettingsError != ""
      !insertmacro ReportFailure "$SettingsError Setup made no changes." ${EXIT_BAD_SETTINGS}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Page directory
Page custom SettingsPage SettingsPageLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var FieldCollectKey
Var FieldLogKey
Var FieldInfoQueryAppId
Var FieldUrlD
Var FieldUrlYkp
Var FieldCaBundle
Var FieldLocalClientUrl

!macro _SettingsField LABEL VALUE TOP FIELD
  ${NSD_CreateLabel} 0 ${TOP}u 30% 12u "${LABEL}"
  Pop $0
  ${NSD_CreateText} 32% ${TOP}u 68% 12u "${VALUE}"
  Pop ${FIELD}
!macroend

; Asked for only when neither the command line nor an installed quillmark.ini gives the settings.
Function SettingsPage
  ${If} $KeepSettings = 1
    Abort
  ${EndIf}
  ${If} $SettingsGiven = 1
    Call CheckSettings
    ${IfThen} $SettingsError == "" ${|} Abort ${|}
  ${EndIf}
  nsDialogs::Create 1018
  Pop $0
  !insertmacro _SettingsField "COLLECT_KEY" "$CollectKey" 0 $FieldCollectKey
  !insertmacro _SettingsField "LOG_KEY" "$LogKey" 16 $FieldLogKey
  !insertmacro _SettingsField "INFOQRY_APPID" "$InfoQueryAppId" 32 $FieldInfoQueryAppId
  !insertmacro _SettingsField "URL_D" "$UrlD" 48 $FieldUrlD
  !insertmacro _SettingsField "URL_YKP" "$UrlYkp" 64 $FieldUrlYkp
  !insertmacro _SettingsField "CA_BUNDLE (optional)" "$CaBundle" 80 $FieldCaBundle
  !insertmacro _SettingsField "LOCAL_CLIENT_URL (optional)" "$LocalClientUrl" 96 $FieldLocalClientUrl
  nsDialogs::Show
FunctionEnd

Function SettingsPageLeave
  ${NSD_GetText} $FieldCollectKey $CollectKey
  ${NSD_GetText} $FieldLogKey $LogKey
  ${NSD_GetText} $FieldInfoQueryAppId $InfoQueryAppId
  ${NSD_GetText} $FieldUrlD $UrlD
  ${NSD_GetText} $FieldUrlYkp $UrlYkp
  ${NSD_GetText} $FieldCaBundle $CaBundle
  ${NSD_GetText} $FieldLocalClientUrl $LocalClientUrl
  Call CheckSettings
  ${If} $SettingsError != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$SettingsError"
    Abort
  ${EndIf}
FunctionEnd

Section "Quillmark"
  SetRegView 64
  SetOutPath "$INSTDIR"
  ; An agent still running from an earlier install holds the executable.
  nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM Quillmark.exe'
  Pop $0
  ClearErrors
  File "/oname=Quillmark.exe" "${AGENT_EXE}"
  ${If} ${Errors}
    !insertmacro ReportFailure "cannot write $INSTDIR\Quillmark.exe." ${EXIT_STEP_FAILED}
    Abort
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ${If} $KeepSettings = 1
    DetailPrint "Keeping the installed quillmark.ini"
  ${Else}
    DetailPrint "Writing quillmark.ini (Administrators and SYSTEM only)"
    Call WriteSettingsFile
    ${If} $SettingsError != ""
      !insertmacro ReportFailure "$SettingsError" ${EXIT_STEP_FAILED}
      Abort
    ${EndIf}
  ${EndIf}

  DetailPrint "Registering the logon task ${TASK_NAME}"
  Call RegisterLogonTask
  ${If} $0 != 0
    !insertmacro ReportFailure "cannot register the scheduled task ${TASK_NAME} (schtasks: $0)." ${EXIT_STEP_FAILED}
    Abort
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillmark"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillmark.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the task, the program and its settings (they hold the keys). The log folder stays for
; whoever looks into a past run; /PURGE removes it too.
Section "Uninstall"
  SetRegView 64
  Call un.DeleteLogonTask
  nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM Quillmark.exe'
  Pop $0
  Delete /REBOOTOK "$INSTDIR\Quillmark.exe"
  Delete "$INSTDIR\quillmark.ini"
  Delete "$INSTDIR\netcfg.ini"
  Delete "$INSTDIR\uninstall.exe"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    RMDir /r "$INSTDIR\log"
  ${EndIf}
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
