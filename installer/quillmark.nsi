; Setup of the Quillmark agent: Quillmark.exe and its console companion Quillmark.com in a
; protected folder, quillmark.ini from a settings file, the command line, an earlier installation
; or the settings page, a scheduled task, the event source, and an uninstaller. The steps that decide who may read or change the installation are
; in QuillmarkSetup.dll (installer/helper), called through the System plugin.
;
;   makensis -WX -INPUTCHARSET UTF8 -DVERSION=5.0.0.5 -DAGENT_EXE=path\Quillmark.exe
;            -DCONSOLE_EXE=path\Quillmark.com -DHELPER_DLL=path\QuillmarkSetup.dll
;            -DUNINSTALL_LAUNCHER=path\uninstall.exe -DICON_FILE=path\quillmark.ico
;            -DOUTFILE=path\setup.exe -DMSI_UPGRADE_CODE=<the UpgradeCode of quillmark.wxs>
;            quillmark.nsi
; (scripts/make-setup stages these files with the release time and runs it).
;
; Silent deployment (docs/admin-guide.md, "The setup program"):
;   Quillmark-<version>-setup.exe /S /SETTINGS=C:\...\quillmark-deploy.ini [/TASK=logon]
;       [/ALLOWDOWNGRADE] [/D=C:\other folder]
;   Quillmark-<version>-setup.exe /S /COLLECT_KEY=... /LOG_KEY=... /INFOQRY_APPID=...
;       /URL_D=https://... /URL_YKP=https://... [/CA_BUNDLE=C:\...\ca.pem]
;       [/LOCAL_CLIENT_URL=http://...] [/PROXY=http://...] [/D=C:\other folder]
; Without any setting an installed quillmark.ini is kept, or carried over to a new folder. Exit
; status 0 on success, 87 when settings, parameters or the folder are refused, 5 without
; administrator rights, 1638 when a newer version is installed, 2 when a step fails (everything
; done is undone then; 1 is NSIS's own for a cancelled interactive setup), 1150 on a Windows older
; than 7 SP1, 50 when run as SYSTEM or a service account (deployment tools: the MSI package).

!ifndef VERSION | AGENT_EXE | CONSOLE_EXE | HELPER_DLL | UNINSTALL_LAUNCHER | ICON_FILE | OUTFILE | MSI_UPGRADE_CODE
  !error "define VERSION, AGENT_EXE, CONSOLE_EXE, HELPER_DLL, UNINSTALL_LAUNCHER, ICON_FILE, OUTFILE and MSI_UPGRADE_CODE (-DVERSION=... ...)"
!endif

; A signed release (scripts/make-setup --sign): the uninstaller is signed before setup embeds it,
; setup itself last.
!ifdef SIGN_COMMAND
  !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
  !finalize '${SIGN_COMMAND} "%1"' = 0
!endif

Unicode true
; One 32-bit setup for 32-bit and 64-bit Windows 7 SP1 to 11, as the agent it installs.
Target x86-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define PUBLISHER "Quillmark"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmark"
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\Quillmark"
!define EXIT_BAD_SETTINGS 87
!define EXIT_NOT_ADMIN 5
!define EXIT_STEP_FAILED 2
!define EXIT_NEWER_INSTALLED 1638 ; also: installed from the MSI package
!define EXIT_OLD_WINDOWS 1150 ; ERROR_OLD_WIN_VERSION
!define EXIT_SERVICE_ACCOUNT 50 ; ERROR_NOT_SUPPORTED: as SYSTEM, the MSI package installs

Name "Quillmark ${VERSION}"
BrandingText "Quillmark ${VERSION}"
OutFile "${OUTFILE}"
; A 32-bit program's folder: Program Files (x86) on 64-bit Windows, where the MSI package installs
; too. An installation is upgraded where it is (.onInit), wherever an earlier setup put it.
InstallDir "$PROGRAMFILES\Quillmark"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Quillmark"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Quillmark setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" ""

!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include x64.nsh
!include WinVer.nsh
Var FolderCheckCode ; the helper's code behind CheckInstallFolder's answer
Var FolderKind ; 0 a new folder, 1 the registered installation, 2 one its uninstall left
Var FolderHandle ; the install folder, held open from QmBeginInstall to the end
Var CreatedFolder ; the topmost folder QmBeginInstall created, removed again on failure

!include "helper.nsh"
!include "settings.nsh"
!include "task.nsh"

Var StepLog ; the steps of this run, in order; kept as log\setup-steps.log

; Tells why setup stops: on standard error and in %TEMP%\quillmark-setup.log when silent (a fleet
; tool reads the exit status), in a message box otherwise. Never called with a setting's value.
!macro ReportFailure MESSAGE CODE
  Push "${MESSAGE}"
  Call ${UN}WriteFailure
  SetErrorLevel ${CODE}
!macroend

; A failed step of the install section: reported, the installation stops.
!macro StepFailed MESSAGE
  !insertmacro LogStep "failed: ${MESSAGE}"
  !insertmacro ReportFailure "${MESSAGE}" ${EXIT_STEP_FAILED}
  Abort
!macroend

; The uninstaller's: the program and its settings (they hold the keys) in DIR.
!macro DeleteProgramAndSettings DIR
  Delete "${DIR}\Quillmark.exe"
  Delete "${DIR}\Quillmark.com"
  Delete "${DIR}\quillmark.ini"
  Delete "${DIR}\netcfg.ini"
  Delete "${DIR}\ca-bundle.pem"
!macroend

; SYSTEM, LOCAL SERVICE and NETWORK SERVICE, as deployment tools run setup: their %TEMP% is
; C:\Windows\Temp, where every user may create files, and NSIS 3.08 unpacks its plug-ins,
; QuillmarkSetup.dll included, into a folder there ($PLUGINSDIR) that such a user can replace with
; their own. Told by the account's profile folder ($PROFILE: from the process's own account, not
; the environment), compared with those the profile list records for the three accounts. Uses no
; plug-in, so that nothing is unpacked before it; the MSI package is the way for those tools.
!macro _ServiceProfile SID VIEW
  SetRegView ${VIEW}
  ClearErrors
  ReadRegStr $1 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\${SID}" ProfileImagePath
  ${IfNot} ${Errors}
  ${AndIf} $1 != ""
    ExpandEnvStrings $1 $1
    ${IfThen} $1 == $PROFILE ${|} StrCpy $0 1 ${|}
  ${EndIf}
!macroend
!macro RefuseServiceAccount MESSAGE
  Push $0
  Push $1
  StrCpy $0 0
  ${If} $PROFILE == "$WINDIR\System32\config\systemprofile"
  ${OrIf} $PROFILE == "$WINDIR\SysWOW64\config\systemprofile"
    StrCpy $0 1
  ${EndIf}
  !insertmacro _ServiceProfile S-1-5-18 64
  !insertmacro _ServiceProfile S-1-5-19 64
  !insertmacro _ServiceProfile S-1-5-20 64
  !insertmacro _ServiceProfile S-1-5-18 32
  !insertmacro _ServiceProfile S-1-5-19 32
  !insertmacro _ServiceProfile S-1-5-20 32
  SetRegView default
  ${If} $0 = 1
    ; Silent: the exit status alone. Standard error needs a plug-in, and %TEMP% is every user's.
    MessageBox MB_OK|MB_ICONSTOP "${MESSAGE}" /SD IDOK
    SetErrorLevel ${EXIT_SERVICE_ACCOUNT}
    Quit
  ${EndIf}
  Pop $1
  Pop $0
!macroend

!macro WriteFailureFunction UN
Function ${UN}WriteFailure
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
    ; The reason stays as the log has it; a Chinese reader is told first what it is.
    MessageBox MB_OK|MB_ICONSTOP "$(FailureLead)$0"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WriteFailureFunction ""
!insertmacro WriteFailureFunction "un."

; A refusal a person may meet before the pages: MESSAGE as ReportFailure gives it when silent,
; SHOWN (in the person's language) otherwise.
!macro ReportRefusal MESSAGE SHOWN CODE
  ${If} ${Silent}
    !insertmacro ReportFailure "${MESSAGE}" ${CODE}
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "${SHOWN}"
    SetErrorLevel ${CODE}
  ${EndIf}
!macroend

; Setup's own keys (the Apps entry) are in the 64-bit view on 64-bit Windows, where the 64-bit
; setup of earlier releases wrote them and the MSI package looks; 32-bit Windows has one view, and
; asking it for a 64-bit one fails where the system does not ignore the request.
!macro UseSetupRegView
  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    SetRegView 32
  ${EndIf}
!macroend

; Windows 7 SP1 or later: the agent's code needs nothing newer, and nothing older has what it uses.
!macro CheckWindowsVersion ACTION
  StrCpy $0 0
  ${IfNot} ${AtLeastWin7}
    StrCpy $0 1
  ${ElseIf} ${IsWin7}
  ${AndIfNot} ${AtLeastServicePack} 1
    StrCpy $0 1
  ${EndIf}
  ${If} $0 = 1
    !insertmacro ReportRefusal "Quillmark needs Windows 7 with Service Pack 1 or a later Windows. ${ACTION}" "$(NeedsWindows7)" ${EXIT_OLD_WINDOWS}
    Quit
  ${EndIf}
!macroend

!include "setup_pages.nsh"

!define UN ""

; NSIS reads the first NSIS_MAX_STRLEN - 1 characters of the command line and would silently work
; with the rest cut off (a port gone from an address): refused whole.
Function CheckCommandLineLength
  System::Call 'kernel32::GetCommandLineW() p .r0'
  System::Call 'kernel32::lstrlenW(p r0) i .r1'
  ${If} $1 > ${MAX_VALUE_LENGTH}
    !insertmacro ReportFailure "The command line has $1 characters, more than setup can read (${MAX_VALUE_LENGTH}): give the settings in a file with /SETTINGS=<file>. Setup made no changes." ${EXIT_BAD_SETTINGS}
    Quit
  ${EndIf}
FunctionEnd

; /D= as NSIS reads it, from the whole command line: NSIS itself drops a /D= it finds invalid
; (a relative path, a drive root) and takes parameters after an unquoted /D= as part of the
; folder, both silently. Never shown: what follows /D= may hold a key.
Var InstallDirGiven ; 1 when /D= names the folder
Function CheckInstallDirArgument
  Push $1
  !insertmacro Helper QmInstallDirArgument "w .r1, i ${NSIS_MAX_STRLEN}"
  ${If} $0 S== "1"
    StrCpy $INSTDIR $1
    StrCpy $InstallDirGiven 1
  ${ElseIf} $0 S== "2"
    !insertmacro ReportFailure "/D= must be the last parameter, followed by nothing but the folder (/D=C:\Quillmark, or with blanks /D=$\"C:\folder with blanks$\"). Setup made no changes." ${EXIT_BAD_SETTINGS}
    Quit
  ${ElseIf} $0 S!= "0"
    !insertmacro ReportFailure "The folder given with /D= must be a full path, such as C:\Quillmark. Setup made no changes." ${EXIT_BAD_SETTINGS}
    Quit
  ${EndIf}
  Pop $1
FunctionEnd

; The task kind: /TASK=, else the one installed, else system.
Function CheckTaskArgument
  ${If} $TaskKind == ""
    ReadRegStr $TaskKind HKLM "${UNINSTALL_KEY}" "QuillmarkTask"
  ${EndIf}
  ${If} $TaskKind == ""
  ${OrIf} $TaskKind == "system"
    StrCpy $TaskKind "system"
  ${ElseIf} $TaskKind == "logon"
    StrCpy $TaskKind "logon"
  ${Else}
    !insertmacro ReportFailure "The parameter /TASK= must be system or logon. Setup made no changes." ${EXIT_BAD_SETTINGS}
    Quit
  ${EndIf}
FunctionEnd

Function CheckDowngrade
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
  ${AndIf} $AllowDowngrade = 0
    ${VersionCompare} "${VERSION}" "$0" $1
    ${If} $1 = 2
      !insertmacro ReportRefusal "Quillmark $0 is installed, newer than this setup's ${VERSION}. Setup made no changes; /ALLOWDOWNGRADE installs the older version." "$(NewerInstalled)" ${EXIT_NEWER_INSTALLED}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; The MSI package and this setup program each keep their own record of an installation (Windows
; Installer's, and the Apps entry below); one on top of the other would leave both half right, so
; setup leaves an MSI installation to its package.
Function CheckMsiInstallation
  System::Call 'msi::MsiEnumRelatedProductsW(w "{${MSI_UPGRADE_CODE}}", i 0, i 0, w .r1) i .r0'
  ${If} $0 = 0
    !insertmacro ReportRefusal "Quillmark is installed from its MSI package; update or remove it with that package (msiexec). Setup made no changes." "$(MsiInstalled)" ${EXIT_NEWER_INSTALLED}
    Quit
  ${EndIf}
FunctionEnd

; $0 = "" when setup may take $INSTDIR for Quillmark, else why not (English).
Function CheckInstallFolder
  Push $1
  Push $2
  Push $3
  StrCpy $1 $INSTDIR
  StrCpy $2 $InstalledDir
  !insertmacro Helper QmCheckInstallFolder "w r1, w r2, w .r3, i ${NSIS_MAX_STRLEN}, *i .r2"
  StrCpy $FolderCheckCode $0
  StrCpy $FolderKind $2
  ${If} $0 S== "0"
    StrCpy $0 ""
  ${ElseIf} $0 S== "error"
    StrCpy $0 "Cannot examine the folder $INSTDIR."
  ${Else}
    StrCpy $0 $3
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Function .onInit
  !insertmacro RefuseServiceAccount "$(ServiceAccount)"
  !insertmacro ChooseLanguage
  !insertmacro UseSetupRegView
  InitPluginsDir
  File "/oname=$PLUGINSDIR\QuillmarkSetup.dll" "${HELPER_DLL}"
  StrCpy $StepLog "$PLUGINSDIR\setup-steps.log"
  ; A /S that NSIS did not see (after /D=, or beyond what it read) still means silent.
  StrCpy $1 "/S"
  !insertmacro Helper QmHasArgument "w r1"
  ${IfThen} $0 S== "1" ${|} SetSilent silent ${|}
  Call CheckCommandLineLength
  !insertmacro CheckWindowsVersion "Setup made no changes."
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    !insertmacro ReportRefusal "administrator rights are needed to install Quillmark." "$(NeedsAdminInstall)" ${EXIT_NOT_ADMIN}
    Quit
  ${EndIf}
  Call ReadSettingArguments
  Call CheckInstallDirArgument
  Call CheckTaskArgument
  Call CheckDowngrade
  Call CheckMsiInstallation
  ReadRegStr $InstalledDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $InstalledDir != ""
  ${AndIf} $InstallDirGiven != 1
    StrCpy $INSTDIR $InstalledDir
  ${EndIf}
  ${If} $SettingsFile != ""
    ${If} $SettingsGiven = 1
      !insertmacro ReportFailure "Give the settings either in a file (/SETTINGS=) or as parameters, not both. Setup made no changes." ${EXIT_BAD_SETTINGS}
      Quit
    ${EndIf}
    Call ReadSettingsFile
    ${If} $SettingsError != ""
      !insertmacro ReportFailure "$SettingsError Setup made no changes." ${EXIT_BAD_SETTINGS}
      Quit
    ${EndIf}
  ${EndIf}
  ${If} ${Silent}
    Call CheckInstallFolder
    ${If} $0 != ""
      !insertmacro ReportFailure "$0 Setup made no changes." ${EXIT_BAD_SETTINGS}
      Quit
    ${EndIf}
    Call ResolveSettings
    ${If} $SettingsError != ""
      !insertmacro ReportFailure "$SettingsError Setup made no changes." ${EXIT_BAD_SETTINGS}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; A failed step before the commit: what QmBeginInstall did is undone, the reason reported.
!macro AbandonAndFail MESSAGE
  StrCpy $1 $INSTDIR
  StrCpy $2 $CreatedFolder
  StrCpy $3 $StepLog
  StrCpy $4 $FolderHandle
  !insertmacro Helper QmAbandonInstall "p r4, w r1, w r2, w r3"
  !insertmacro LogStep "failed: ${MESSAGE}"
  !insertmacro ReportFailure "${MESSAGE} Setup undid its changes." ${EXIT_STEP_FAILED}
  Abort
!macroend

; Ends the agents running from the folder $1 holds; abandons the installation when one does not.
!macro StopAgents FOLDER
  StrCpy $2 $StepLog
  !insertmacro Helper QmStopAgents "w r1, w r2"
  ${If} $0 S!= "0"
    !insertmacro AbandonAndFail "the agent running from ${FOLDER} did not end (error $0)."
  ${EndIf}
!macroend

; One transaction (QmBeginInstall, then QmCommitInstall; installer/helper/setup_install.cpp): the
; folder protected, the new programs staged in it, then moved into place with the settings, the
; event source, the Apps entry and the task; a step that fails undoes every earlier one.
Section "Quillmark"
  !insertmacro UseSetupRegView
  DetailPrint "$(DetailProtecting)"
  StrCpy $1 $INSTDIR
  StrCpy $2 $InstalledDir
  StrCpy $3 $StepLog
  StrCpy $FolderHandle 0
  !insertmacro Helper QmBeginInstall "w r1, w r2, w r3, *p .r4, w .r5, i ${NSIS_MAX_STRLEN}, w .r6, i ${NSIS_MAX_STRLEN}"
  ${If} $0 S!= "0"
    ${IfThen} $0 S== "error" ${|} StrCpy $6 "cannot protect the folder $INSTDIR." ${|}
    !insertmacro LogStep "failed: $6"
    !insertmacro ReportFailure "$6 Setup undid its changes." ${EXIT_STEP_FAILED}
    Abort
  ${EndIf}
  StrCpy $FolderHandle $4
  StrCpy $CreatedFolder $5

  ; Only the agents of this installation (and of the one it replaces), and only once they ended
  ; are their files replaced.
  DetailPrint "$(DetailStopping)"
  StrCpy $1 $INSTDIR
  !insertmacro StopAgents $INSTDIR
  ${If} $InstalledDir != ""
  ${AndIf} $InstalledDir != $INSTDIR
    StrCpy $1 $InstalledDir
    !insertmacro StopAgents $InstalledDir
  ${EndIf}

  ; The new programs into the staging folder; nothing installed changes yet.
  SetOutPath "$INSTDIR\setup-new"
  ClearErrors
  File "/oname=Quillmark.exe" "${AGENT_EXE}"
  File "/oname=Quillmark.com" "${CONSOLE_EXE}"
  ; uninstall.exe waits for the uninstaller proper, uninstall.dat (see uninstall_launcher.cpp).
  File "/oname=uninstall.exe" "${UNINSTALL_LAUNCHER}"
  WriteUninstaller "$INSTDIR\setup-new\uninstall.dat"
  ${If} ${Errors}
    !insertmacro AbandonAndFail "cannot write the new programs into $INSTDIR\setup-new."
  ${EndIf}

  DetailPrint "$(DetailSettings)"
  DetailPrint "$(DetailTask)"
  StrCpy $1 $INSTDIR
  StrCpy $2 $CreatedFolder
  StrCpy $3 $PreviousFolder
  StrCpy $4 $StepLog
  StrCpy $6 $FolderHandle
  StrCpy $7 1
  ${IfThen} $SettingsMode == "keep" ${|} StrCpy $7 0 ${|}
  StrCpy $R0 $CollectKey
  StrCpy $R1 $LogKey
  StrCpy $R2 $InfoQueryAppId
  StrCpy $R3 $UrlD
  StrCpy $R4 $UrlYkp
  StrCpy $R5 $CaBundle
  StrCpy $R6 $LocalClientUrl
  StrCpy $R7 $Proxy
  StrCpy $8 "${VERSION}"
  StrCpy $9 $TaskKind
  !insertmacro Helper QmCommitInstall "p r6, w r1, w r2, w r3, w r4, w r8, w r9, i r7, w R0, w R1, w R2, w R3, w R4, w R5, w R6, w R7, w .r5, i ${NSIS_MAX_STRLEN}"
  StrCpy $FolderHandle 0
  ${If} $0 S!= "0"
    ${IfThen} $0 S== "error" ${|} StrCpy $5 "the installation could not be completed." ${|}
    !insertmacro ReportFailure "$5" ${EXIT_STEP_FAILED}
    Abort
  ${EndIf}
SectionEnd

; The step log beside the agent's log, for whoever looks into what setup did.
Function KeepStepLog
  ${If} ${FileExists} "$INSTDIR\log\*.*"
    StrCpy $1 $StepLog
    StrCpy $2 "$INSTDIR\log\setup-steps.log"
    System::Call 'kernel32::CopyFileW(w r1, w r2, i 0) i .r0'
  ${EndIf}
FunctionEnd

Function .onInstSuccess
  Call KeepStepLog
FunctionEnd

Function .onInstFailed
  Call KeepStepLog
FunctionEnd

!undef UN
!define UN "un."

; The uninstaller proper runs from a copy in a temporary folder, started by uninstall.exe with
; _?=<install folder>.
Function un.onInit
  ; uninstall.exe gives the uninstaller a temporary folder of its own, for Administrators and
  ; SYSTEM only; run any other way, it would unpack its plug-ins into %TEMP% too.
  StrCpy $1 $TEMP
  StrCpy $2 $1 1 -1
  ${IfThen} $2 == "\" ${|} StrCpy $1 $1 -1 ${|}
  ${If} $1 != $EXEDIR
    !insertmacro RefuseServiceAccount "$(ServiceAccountUninstall)"
  ${EndIf}
  !insertmacro ChooseLanguage
  !insertmacro UseSetupRegView
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    !insertmacro ReportRefusal "administrator rights are needed to uninstall Quillmark." "$(NeedsAdminUninstall)" ${EXIT_NOT_ADMIN}
    Quit
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\uninstall.dat"
    !insertmacro ReportRefusal "there is no Quillmark installation in $INSTDIR." "$(NoInstallation)" ${EXIT_STEP_FAILED}
    Quit
  ${EndIf}
  InitPluginsDir
  File "/oname=$PLUGINSDIR\QuillmarkSetup.dll" "${HELPER_DLL}"
FunctionEnd

; Removes the task, the program and its settings (they hold the keys), the event source and the
; Apps entry. The log folder stays for whoever looks into a past run; /PURGE removes it too.
Section "Uninstall"
  !insertmacro UseSetupRegView
  ; The task, the event source and the Apps entry belong to the installation they name.
  ReadRegStr $R9 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R9 == $INSTDIR
    Call un.DeleteTask
  ${EndIf}
  StrCpy $1 $INSTDIR
  StrCpy $2 ""
  !insertmacro Helper QmStopAgents "w r1, w r2"
  ${If} $0 S!= "0"
    !insertmacro ReportFailure "the agent running from $INSTDIR did not end (error $0)." ${EXIT_STEP_FAILED}
    Abort
  ${EndIf}
  !insertmacro DeleteProgramAndSettings $INSTDIR
  ${If} ${FileExists} "$INSTDIR\Quillmark.exe"
  ${OrIf} ${FileExists} "$INSTDIR\quillmark.ini"
    !insertmacro ReportFailure "cannot remove the program or its settings from $INSTDIR." ${EXIT_STEP_FAILED}
    Abort
  ${EndIf}
  Delete "$INSTDIR\uninstall.dat"
  ; uninstall.exe runs until this uninstaller ends: moved out of the folder (a running program
  ; can be moved on its volume, not deleted), into this uninstaller's temporary folder, which
  ; uninstall.exe removes (at the latest at the next restart).
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    System::Call 'kernel32::GetTickCount() i .r3'
    StrCpy $1 "$INSTDIR\uninstall.exe"
    StrCpy $2 "$EXEDIR\uninstall-$3.exe"
    System::Call 'kernel32::MoveFileExW(w r1, w r2, i 0) i .r0'
    ${If} $0 = 0
      ; Another volume: beside the folder, deleted at the next restart (a name of its own).
      StrCpy $2 "$INSTDIR.uninstall-$3.tmp"
      System::Call 'kernel32::MoveFileExW(w r1, w r2, i 0) i .r0'
      ${If} $0 <> 0
        System::Call 'kernel32::MoveFileExW(w r2, p 0, i 4) i .r0'
      ${EndIf}
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
      !insertmacro ReportFailure "cannot remove $INSTDIR\uninstall.exe." ${EXIT_STEP_FAILED}
      Abort
    ${EndIf}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    RMDir /r "$INSTDIR\log"
  ${EndIf}
  ; What an interrupted setup may have left.
  RMDir /r "$INSTDIR\setup-new"
  RMDir /r "$INSTDIR\setup-old"
  RMDir "$INSTDIR"
  ; A folder left with its log is recorded, so that a later installation may take it again.
  StrCpy $1 $INSTDIR
  StrCpy $2 ""
  !insertmacro Helper QmUninstalled "w r1, w r2"
  ${If} $R9 == $INSTDIR
    DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
