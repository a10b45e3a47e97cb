; Deployment settings from the command line, a settings file (/SETTINGS=), the installation being
; upgraded, or the settings page: parsing, and the checks of QuillmarkSetup.dll, which match what the
; agent accepts; nothing here ever shows or logs a value. QuillmarkSetup.dll writes quillmark.ini.

!include LogicLib.nsh
!include FileFunc.nsh

; Longer values may have been cut by setup's string length.
!define /math MAX_VALUE_LENGTH ${NSIS_MAX_STRLEN} - 1

Var CollectKey
Var LogKey
Var InfoQueryAppId
Var UrlD
Var UrlYkp
Var CaBundle
Var LocalClientUrl
Var Proxy
Var SettingsGiven ; 1 when the settings came from the command line or a settings file
Var SettingsFile ; the file named by /SETTINGS=
Var SettingsError ; the first problem found, empty when the settings are complete
Var SettingsErrorField ; the setting it is about (COLLECT_KEY...), for the settings page
Var SettingsErrorMissing ; 1 when that setting is missing, 0 when it is malformed
Var SettingsMode ; given, keep (the installed quillmark.ini stays) or carry (from InstalledDir)
Var InstalledDir ; the folder of the installation in the Apps entry, if any
Var PreviousFolder ; InstalledDir when setup moves that installation to another folder
Var TaskKind ; system or logon (/TASK=)
Var AllowDowngrade ; 1 with /ALLOWDOWNGRADE

; Takes the next argument off $0 (the rest of the command line) into $1. Double quotes group
; spaces and are dropped, so both "/CA_BUNDLE=C:\a b\ca.pem" and /CA_BUNDLE="C:\a b\ca.pem" work.
; Values may hold "/" (Base64, addresses), which is why GetOptions is not used.
Function NextArgument
  Push $2
  Push $3
  StrCpy $1 ""
  StrCpy $3 0
  ${Do}
    StrCpy $2 $0 1
    ${IfThen} $2 != " " ${|} ${ExitDo} ${|}
    StrCpy $0 $0 "" 1
  ${Loop}
  ${Do}
    StrCpy $2 $0 1
    ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
    StrCpy $0 $0 "" 1
    ${If} $2 == '"'
      IntOp $3 $3 ^ 1
    ${ElseIf} $2 == " "
    ${AndIf} $3 = 0
      ${ExitDo}
    ${Else}
      StrCpy $1 "$1$2"
    ${EndIf}
  ${Loop}
  Pop $3
  Pop $2
FunctionEnd

; Fills the setting variables from /NAME=value arguments (names in any case; the last one wins),
; and /SETTINGS=, /TASK= and /ALLOWDOWNGRADE. Other arguments (/S, /D=...) belong to the
; installer.
Function ReadSettingArguments
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $SettingsGiven 0
  StrCpy $AllowDowngrade 0
  ${GetParameters} $0
  ${Do}
    Call NextArgument
    ${IfThen} $1 == "" ${|} ${Continue} ${|}
    StrCpy $2 $1 1
    ${IfThen} $2 != "/" ${|} ${Continue} ${|}
    ${If} $1 == "/ALLOWDOWNGRADE"
      StrCpy $AllowDowngrade 1
      ${Continue}
    ${EndIf}
    ; split at the first "="
    StrCpy $3 1
    ${Do}
      StrCpy $2 $1 1 $3
      ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $2 == "=" ${|} ${ExitDo} ${|}
      IntOp $3 $3 + 1
    ${Loop}
    ${IfThen} $2 != "=" ${|} ${Continue} ${|}
    IntOp $4 $3 - 1
    StrCpy $2 $1 $4 1
    IntOp $3 $3 + 1
    StrCpy $1 $1 "" $3
    ${If} $2 == "COLLECT_KEY"
      StrCpy $CollectKey $1
    ${ElseIf} $2 == "LOG_KEY"
      StrCpy $LogKey $1
    ${ElseIf} $2 == "INFOQRY_APPID"
      StrCpy $InfoQueryAppId $1
    ${ElseIf} $2 == "URL_D"
      StrCpy $UrlD $1
    ${ElseIf} $2 == "URL_YKP"
      StrCpy $UrlYkp $1
    ${ElseIf} $2 == "CA_BUNDLE"
      StrCpy $CaBundle $1
    ${ElseIf} $2 == "LOCAL_CLIENT_URL"
      StrCpy $LocalClientUrl $1
    ${ElseIf} $2 == "PROXY"
      StrCpy $Proxy $1
    ${ElseIf} $2 == "SETTINGS"
      StrCpy $SettingsFile $1
      ${Continue}
    ${ElseIf} $2 == "TASK"
      StrCpy $TaskKind $1
      ${Continue}
    ${Else}
      ${Continue}
    ${EndIf}
    StrCpy $SettingsGiven 1
  ${LoopUntil} $0 == ""
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; $0 = 1 when $0 is a full path (C:\... or \\server\...).
!macro _IsFullPath
  StrCpy $1 $0 2 1
  StrCpy $2 $0 2
  ${If} $1 == ":\"
  ${OrIf} $2 == "\\"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
!macroend

; VAR made a path in setup's own folder when it names a file without drive or server
; ("deploy.ini", "certs\ca.pem"): a deployment tool carries such files beside the setup program.
; A name that only lacks its drive ("C:x", "\x") stays as it is, and is refused as no full path.
!macro _InPackageFolder VAR
  StrCpy $0 ${VAR}
  !insertmacro _IsFullPath
  StrCpy $1 ${VAR} 1
  StrCpy $2 ${VAR} 1 1
  ${If} $0 = 0
  ${AndIf} ${VAR} != ""
  ${AndIf} $1 != "\"
  ${AndIf} $2 != ":"
    StrCpy ${VAR} "$EXEDIR\${VAR}"
  ${EndIf}
!macroend

; Sets $SettingsError to the first problem of the settings, or to "" when they are complete: the
; checks of QuillmarkSetup.dll (installer/helper/settings_check.cpp), which the MSI package applies
; too.
Function CheckSettings
  Push $0
  Push $1
  Push $2
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  Push $R8
  Push $R9
  !insertmacro _InPackageFolder $CaBundle
  StrCpy $R0 "parameters"
  ${IfThen} $SettingsFile != "" ${|} StrCpy $R0 "file" ${|}
  StrCpy $R1 $CollectKey
  StrCpy $R2 $LogKey
  StrCpy $R3 $InfoQueryAppId
  StrCpy $R4 $UrlD
  StrCpy $R5 $UrlYkp
  StrCpy $R6 $CaBundle
  StrCpy $R7 $LocalClientUrl
  StrCpy $R8 $Proxy
  !insertmacro Helper QmCheckSettings "w R0, w R1, w R2, w R3, w R4, w R5, w R6, w R7, w R8, w .R9, i ${NSIS_MAX_STRLEN}, w .r1, i ${NSIS_MAX_STRLEN}, *i .r2"
  StrCpy $SettingsErrorField ""
  StrCpy $SettingsErrorMissing 0
  ${If} $0 S== "0"
    StrCpy $SettingsError ""
  ${ElseIf} $0 S== "1"
    StrCpy $SettingsError $R9
    StrCpy $SettingsErrorField $1
    StrCpy $SettingsErrorMissing $2
  ${Else}
    StrCpy $SettingsError "The settings cannot be checked (error $0)."
  ${EndIf}
  Pop $R9
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; One key of [DEPLOY] into VAR; counts it in $1. A value as long as setup's strings may have been
; cut: refused, never used shortened.
!macro _ReadSetting FILE NAME VAR
  ClearErrors
  ReadINIStr ${VAR} "${FILE}" DEPLOY ${NAME}
  ${IfNot} ${Errors}
    IntOp $1 $1 + 1
    StrLen $2 ${VAR}
    ${If} $2 >= ${MAX_VALUE_LENGTH}
    ${AndIf} $SettingsError == ""
      StrCpy $SettingsError "The setting ${NAME} in ${FILE} is longer than setup can read."
    ${EndIf}
  ${EndIf}
!macroend

; All keys of [DEPLOY] in FILE into their variables, counted in $1.
!macro _ReadSettings FILE
  !insertmacro _ReadSetting ${FILE} COLLECT_KEY $CollectKey
  !insertmacro _ReadSetting ${FILE} LOG_KEY $LogKey
  !insertmacro _ReadSetting ${FILE} INFOQRY_APPID $InfoQueryAppId
  !insertmacro _ReadSetting ${FILE} URL_D $UrlD
  !insertmacro _ReadSetting ${FILE} URL_YKP $UrlYkp
  !insertmacro _ReadSetting ${FILE} CA_BUNDLE $CaBundle
  !insertmacro _ReadSetting ${FILE} LOCAL_CLIENT_URL $LocalClientUrl
  !insertmacro _ReadSetting ${FILE} PROXY $Proxy
!macroend

; Reads the settings file of /SETTINGS= ([DEPLOY], the keys of quillmark.ini; ANSI or UTF-16
; with a byte-order mark). Sets $SettingsError when it cannot be used.
Function ReadSettingsFile
  Push $0
  Push $1
  Push $2
  StrCpy $SettingsError ""
  !insertmacro _InPackageFolder $SettingsFile
  StrCpy $0 $SettingsFile
  !insertmacro _IsFullPath
  ${If} $0 = 0
  ${OrIfNot} ${FileExists} $SettingsFile
  ${OrIf} ${FileExists} "$SettingsFile\*.*"
    StrCpy $SettingsError "The settings file given with /SETTINGS= must be an existing file: its full path, or a name in the setup program's folder."
    Goto done
  ${EndIf}
  StrCpy $1 0 ; settings found
  !insertmacro _ReadSettings $SettingsFile
  ${If} $SettingsError == ""
  ${AndIf} $1 = 0
    StrCpy $SettingsError "The settings file $SettingsFile has no [DEPLOY] section with settings."
  ${EndIf}
  StrCpy $SettingsGiven 1
done:
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The settings of the installation in $InstalledDir, carried over to a new folder. A CA_BUNDLE it
; names relative to its folder (the copy an earlier setup made) is read from there.
Function ReadInstalledSettings
  Push $0
  Push $1
  Push $2
  StrCpy $SettingsError ""
  StrCpy $1 0
  StrCpy $0 "$InstalledDir\quillmark.ini"
  !insertmacro _ReadSettings $0
  ${If} $CaBundle != ""
    StrCpy $0 $CaBundle
    !insertmacro _IsFullPath
    ${IfThen} $0 = 0 ${|} StrCpy $CaBundle "$InstalledDir\$CaBundle" ${|}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The installation in $InstalledDir when setup moves it to another folder: $PreviousFolder is that
; folder when it is as trusted as the one setup upgrades (its settings, CA copy and netcfg.ini go
; along, its program is removed), empty when it is gone; $0 = "" or why it cannot be moved.
Function CheckInstalledFolder
  Push $1
  Push $2
  Push $3
  StrCpy $PreviousFolder ""
  StrCpy $1 $InstalledDir
  StrCpy $2 $InstalledDir
  !insertmacro Helper QmCheckInstallFolder "w r1, w r2, w .r3, i ${NSIS_MAX_STRLEN}, *i .r2"
  ${If} $0 S== "0"
    StrCpy $0 ""
    ${IfThen} $2 = 1 ${|} StrCpy $PreviousFolder $InstalledDir ${|}
  ${ElseIf} $0 S== "error"
    StrCpy $0 "Cannot examine the folder $InstalledDir."
  ${Else}
    StrCpy $0 $3
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; Decides where the settings come from once the folder is known (CheckInstallFolder), and checks
; them: given (command line, settings file or page), keep (an upgrade in place keeps the
; registered installation's quillmark.ini), or carry (an upgrade into another folder takes the
; installed settings along). Only the registered installation lends anything. Sets
; $SettingsError.
Function ResolveSettings
  StrCpy $SettingsError ""
  StrCpy $SettingsMode "given"
  StrCpy $PreviousFolder ""
  ${If} $InstalledDir != ""
  ${AndIf} $FolderKind != 1
    Call CheckInstalledFolder
    ${If} $0 != ""
      StrCpy $SettingsError "The installation in $InstalledDir cannot be moved to $INSTDIR: $0"
      Return
    ${EndIf}
  ${EndIf}
  ${If} $SettingsGiven = 0
    ${If} $FolderKind = 1
    ${AndIf} ${FileExists} "$INSTDIR\quillmark.ini"
      StrCpy $SettingsMode "keep"
      Return
    ${ElseIf} $PreviousFolder != ""
    ${AndIf} ${FileExists} "$PreviousFolder\quillmark.ini"
      StrCpy $SettingsMode "carry"
      Call ReadInstalledSettings
    ${EndIf}
  ${EndIf}
  ${If} $SettingsError == ""
    Call CheckSettings
  ${EndIf}
  ${If} $SettingsMode == "carry"
  ${AndIf} $SettingsError != ""
    StrCpy $SettingsError "The settings of the installation in $InstalledDir cannot be carried over: $SettingsError"
  ${EndIf}
FunctionEnd
