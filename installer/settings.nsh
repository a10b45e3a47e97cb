; Deployment settings from the command line, a settings file (/SETTINGS=), the installation being
; upgraded, or the settings page: parsing and checks. The checks match what the agent accepts;
; nothing here ever shows or logs a value. QuillmarkSetup.dll writes quillmark.ini.

!include LogicLib.nsh
!include FileFunc.nsh

; Longer values may have been cut by setup's string length.
!define /math MAX_VALUE_LENGTH ${NSIS_MAX_STRLEN} - 1

!define BASE64_ALPHABET "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
!define LOWER_HEX "0123456789abcdef"
; Characters of an address (RFC 3986): no spaces, quotes or control characters.
!define URL_CHARS "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$$&'()*+,;=%"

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
Var TaskKind ; system or logon (/TASK=)
Var AllowDowngrade ; 1 with /ALLOWDOWNGRADE

; Helper in/out for the character checks.
Var CheckText
Var CheckAlphabet
Var CheckResult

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

; $CheckResult = 1 when $CheckText is made only of characters of $CheckAlphabet (case-sensitive).
Function AllCharsIn
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $CheckResult 1
  StrCpy $0 0
  ${Do}
    StrCpy $1 $CheckText 1 $0
    ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
    StrCpy $2 0
    ${Do}
      StrCpy $3 $CheckAlphabet 1 $2
      ${If} $3 == ""
        StrCpy $CheckResult 0
        ${ExitDo}
      ${EndIf}
      ${IfThen} $3 S== $1 ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    ${IfThen} $CheckResult = 0 ${|} ${ExitDo} ${|}
    IntOp $0 $0 + 1
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

!macro _SettingMissing NAME
  StrCpy $SettingsErrorField ${NAME}
  StrCpy $SettingsErrorMissing 1
  ${If} $SettingsFile != ""
    StrCpy $SettingsError "The setting ${NAME} is missing from [DEPLOY] of the settings file."
  ${Else}
    StrCpy $SettingsError "The setting ${NAME} is missing (/${NAME}=...)."
  ${EndIf}
!macroend

!macro _SettingMalformed NAME
  StrCpy $SettingsErrorField ${NAME}
  StrCpy $SettingsErrorMissing 0
!macroend

!macro _CheckLengthAndChars NAME VALUE LENGTH ALPHABET EXPECTED
  ${If} $SettingsError == ""
    ${If} ${VALUE} == ""
      !insertmacro _SettingMissing ${NAME}
    ${Else}
      StrLen $0 ${VALUE}
      StrCpy $CheckText ${VALUE}
      StrCpy $CheckAlphabet "${ALPHABET}"
      Call AllCharsIn
      ${If} $0 <> ${LENGTH}
      ${OrIf} $CheckResult = 0
        StrCpy $SettingsError "The setting ${NAME} is malformed: it must be ${EXPECTED}."
        !insertmacro _SettingMalformed ${NAME}
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Checks an address: the scheme prefix, a host after it, and only address characters.
!macro _CheckUrl NAME VALUE SCHEMES FORM REQUIRED
  ${If} $SettingsError == ""
    ${If} ${VALUE} == ""
      ${If} ${REQUIRED} = 1
        !insertmacro _SettingMissing ${NAME}
      ${EndIf}
    ${Else}
      StrCpy $CheckText ${VALUE}
      StrCpy $CheckAlphabet "${URL_CHARS}"
      Call AllCharsIn
      StrCpy $0 ${VALUE} 7
      StrCpy $1 ${VALUE} "" 7
      ${If} "${SCHEMES}" == "https or http"
        StrCpy $2 ${VALUE} 8
        ${If} $2 S== "https://"
          StrCpy $0 "http://"
          StrCpy $1 ${VALUE} "" 8
        ${EndIf}
      ${EndIf}
      ${If} $0 S!= "http://"
      ${OrIf} $1 == ""
      ${OrIf} $CheckResult = 0
        StrCpy $SettingsError "The setting ${NAME} is malformed: it must be an ${SCHEMES} address (${FORM}) without spaces."
        !insertmacro _SettingMalformed ${NAME}
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; A proxy of the cloud services: http://, socks5:// or socks5h://, a host after it, address
; characters only.
!macro _CheckProxy
  ${If} $SettingsError == ""
  ${AndIf} $Proxy != ""
    StrCpy $CheckText $Proxy
    StrCpy $CheckAlphabet "${URL_CHARS}"
    Call AllCharsIn
    StrCpy $0 ""
    ${ForEach} $2 0 2 + 1
      ${If} $2 = 0
        StrCpy $1 "http://"
      ${ElseIf} $2 = 1
        StrCpy $1 "socks5://"
      ${Else}
        StrCpy $1 "socks5h://"
      ${EndIf}
      StrLen $3 $1
      StrCpy $4 $Proxy $3
      ${If} $4 S== $1
        StrCpy $0 $Proxy "" $3
        ${ExitFor}
      ${EndIf}
    ${Next}
    ${If} $0 == ""
    ${OrIf} $CheckResult = 0
      StrCpy $SettingsError "The setting PROXY is malformed: it must be a proxy address (http://host[:port], socks5://host[:port] or socks5h://host[:port]) without spaces."
      !insertmacro _SettingMalformed PROXY
    ${EndIf}
  ${EndIf}
!macroend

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

; Sets $SettingsError to the first problem of the settings, or to "" when they are complete.
Function CheckSettings
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $SettingsError ""
  StrCpy $SettingsErrorField ""
  !insertmacro _CheckLengthAndChars COLLECT_KEY $CollectKey 39 "${BASE64_ALPHABET}" "39 Base64-alphabet characters"
  !insertmacro _CheckLengthAndChars LOG_KEY $LogKey 39 "${BASE64_ALPHABET}" "39 Base64-alphabet characters"
  !insertmacro _CheckLengthAndChars INFOQRY_APPID $InfoQueryAppId 32 "${LOWER_HEX}" "32 lower-case hexadecimal characters"
  !insertmacro _CheckUrl URL_D $UrlD "https or http" "https://host[:port]" 1
  !insertmacro _CheckUrl URL_YKP $UrlYkp "https or http" "https://host[:port]" 1
  ; The local client is called over plain HTTP on purpose (loopback only).
  !insertmacro _CheckUrl LOCAL_CLIENT_URL $LocalClientUrl "http" "http://host:port" 0
  !insertmacro _CheckProxy
  ${If} $SettingsError == ""
  ${AndIf} $CaBundle != ""
    ; Setup copies it into the install folder: a file it can find from where it runs.
    StrCpy $0 $CaBundle
    !insertmacro _IsFullPath
    ${If} $0 = 0
    ${OrIfNot} ${FileExists} $CaBundle
    ${OrIf} ${FileExists} "$CaBundle\*.*"
      StrCpy $SettingsError "The setting CA_BUNDLE is malformed: it must be the full path of an existing PEM file."
      !insertmacro _SettingMalformed CA_BUNDLE
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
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

; Reads the settings file of /SETTINGS= ([DEPLOY], the keys of quillmark.ini; ANSI or UTF-16
; with a byte-order mark). Sets $SettingsError when it cannot be used.
Function ReadSettingsFile
  Push $0
  Push $1
  Push $2
  StrCpy $SettingsError ""
  StrCpy $0 $SettingsFile
  !insertmacro _IsFullPath
  ${If} $0 = 0
  ${OrIfNot} ${FileExists} $SettingsFile
  ${OrIf} ${FileExists} "$SettingsFile\*.*"
    StrCpy $SettingsError "The settings file given with /SETTINGS= must be the full path of an existing file."
    Goto done
  ${EndIf}
  StrCpy $1 0 ; settings found
  !insertmacro _ReadSetting $SettingsFile COLLECT_KEY $CollectKey
  !insertmacro _ReadSetting $SettingsFile LOG_KEY $LogKey
  !insertmacro _ReadSetting $SettingsFile INFOQRY_APPID $InfoQueryAppId
  !insertmacro _ReadSetting $SettingsFile URL_D $UrlD
  !insertmacro _ReadSetting $SettingsFile URL_YKP $UrlYkp
  !insertmacro _ReadSetting $SettingsFile CA_BUNDLE $CaBundle
  !insertmacro _ReadSetting $SettingsFile LOCAL_CLIENT_URL $LocalClientUrl
  !insertmacro _ReadSetting $SettingsFile PROXY $Proxy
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
  !insertmacro _ReadSetting $0 COLLECT_KEY $CollectKey
  !insertmacro _ReadSetting $0 LOG_KEY $LogKey
  !insertmacro _ReadSetting $0 INFOQRY_APPID $InfoQueryAppId
  !insertmacro _ReadSetting $0 URL_D $UrlD
  !insertmacro _ReadSetting $0 URL_YKP $UrlYkp
  !insertmacro _ReadSetting $0 CA_BUNDLE $CaBundle
  !insertmacro _ReadSetting $0 LOCAL_CLIENT_URL $LocalClientUrl
  !insertmacro _ReadSetting $0 PROXY $Proxy
  ${If} $CaBundle != ""
    StrCpy $0 $CaBundle
    !insertmacro _IsFullPath
    ${IfThen} $0 = 0 ${|} StrCpy $CaBundle "$InstalledDir\$CaBundle" ${|}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Decides where the settings come from once the folder is known, and checks them: given (command
; line, settings file or page), keep (an upgrade in place keeps quillmark.ini), or carry (an
; upgrade into another folder takes the installed settings along). Sets $SettingsError.
Function ResolveSettings
  StrCpy $SettingsError ""
  StrCpy $SettingsMode "given"
  ${If} $SettingsGiven = 0
    ${If} ${FileExists} "$INSTDIR\quillmark.ini"
      StrCpy $SettingsMode "keep"
      StrCpy $SettingsError ""
      Return
    ${ElseIf} $InstalledDir != ""
    ${AndIf} ${FileExists} "$InstalledDir\quillmark.ini"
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
