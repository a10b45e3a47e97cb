; Deployment settings from the command line (or the settings page): parsing, checks and
; quillmark.ini. The checks match what the agent accepts; nothing here ever shows or logs a value.

!include LogicLib.nsh
!include FileFunc.nsh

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
Var SettingsGiven ; 1 when any setting came from the command line
Var SettingsError ; the first problem found, empty when the settings are complete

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

; Fills the setting variables from /NAME=value arguments (names in any case; the last one wins).
; Other arguments (/S, /D=..., ...) belong to the installer itself.
Function ReadSettingArguments
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $SettingsGiven 0
  ${GetParameters} $0
  ${Do}
    Call NextArgument
    ${IfThen} $1 == "" ${|} ${Continue} ${|}
    StrCpy $2 $1 1
    ${IfThen} $2 != "/" ${|} ${Continue} ${|}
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

!macro _CheckLengthAndChars NAME VALUE LENGTH ALPHABET EXPECTED
  ${If} $SettingsError == ""
    ${If} ${VALUE} == ""
      StrCpy $SettingsError "The setting ${NAME} is missing (/${NAME}=...)."
    ${Else}
      StrLen $0 ${VALUE}
      StrCpy $CheckText ${VALUE}
      StrCpy $CheckAlphabet "${ALPHABET}"
      Call AllCharsIn
      ${If} $0 <> ${LENGTH}
      ${OrIf} $CheckResult = 0
        StrCpy $SettingsError "The setting ${NAME} is malformed: it must be ${EXPECTED}."
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Checks an address: the scheme prefix, a host after it, and only address characters.
!macro _CheckUrl NAME VALUE SCHEMES FORM REQUIRED
  ${If} $SettingsError == ""
    ${If} ${VALUE} == ""
      ${If} ${REQUIRED} = 1
        StrCpy $SettingsError "The setting ${NAME} is missing (/${NAME}=...)."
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
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Sets $SettingsError to the first problem of the settings, or to "" when they are complete.
Function CheckSettings
  Push $0
  Push $1
  Push $2
  StrCpy $SettingsError ""
  !insertmacro _CheckLengthAndChars COLLECT_KEY $CollectKey 39 "${BASE64_ALPHABET}" "39 Base64-alphabet characters"
  !insertmacro _CheckLengthAndChars LOG_KEY $LogKey 39 "${BASE64_ALPHABET}" "39 Base64-alphabet characters"
  !insertmacro _CheckLengthAndChars INFOQRY_APPID $InfoQueryAppId 32 "${LOWER_HEX}" "32 lower-case hexadecimal characters"
  !insertmacro _CheckUrl URL_D $UrlD "https or http" "https://host[:port]" 1
  !insertmacro _CheckUrl URL_YKP $UrlYkp "https or http" "https://host[:port]" 1
  ; The local client is called over plain HTTP on purpose (loopback only).
  !insertmacro _CheckUrl LOCAL_CLIENT_URL $LocalClientUrl "http" "http://host:port" 0
  ${If} $SettingsError == ""
  ${AndIf} $CaBundle != ""
    ; The agent reads it from its own folder, so only a full path means the same file to both.
    StrCpy $0 $CaBundle 2 1
    StrCpy $1 $CaBundle 2
    ${If} $0 != ":\"
    ${AndIf} $1 != "\\"
      StrCpy $SettingsError "The setting CA_BUNDLE is malformed: it must be the full path of an existing PEM file."
    ${ElseIfNot} ${FileExists} $CaBundle
    ${OrIf} ${FileExists} "$CaBundle\*.*"
      StrCpy $SettingsError "The setting CA_BUNDLE is malformed: it must be the full path of an existing PEM file."
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Writes quillmark.ini so that only Administrators and SYSTEM can open it: the empty file gets its
; protected access list before any key is written. Sets $SettingsError on failure.
Function WriteSettingsFile
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $SettingsError ""
  Delete "$INSTDIR\quillmark.ini"
  ClearErrors
  FileOpen $0 "$INSTDIR\quillmark.ini" w
  FileClose $0
  ${If} ${Errors}
    StrCpy $SettingsError "Cannot create $INSTDIR\quillmark.ini."
    Goto done
  ${EndIf}
  ; Full control for Administrators (BA) and SYSTEM (SY) only, nothing inherited from the folder.
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:P(A;;FA;;;BA)(A;;FA;;;SY)", i 1, *p .r1, p 0) i .r0'
  ${If} $0 = 0
    StrCpy $SettingsError "Cannot build the access list of quillmark.ini."
    Goto removeFile
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i .r0'
  ${If} $0 <> 0
    ; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION on a file object
    System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR\quillmark.ini", i 1, i 0x80000004, p 0, p 0, p r3, p 0) i .r0'
  ${Else}
    StrCpy $0 1
  ${EndIf}
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $0 <> 0
    StrCpy $SettingsError "Cannot restrict quillmark.ini to Administrators and SYSTEM (error $0)."
    Goto removeFile
  ${EndIf}
  ClearErrors
  FileOpen $0 "$INSTDIR\quillmark.ini" a
  ; Written in the ANSI code page, as the agent reads it.
  FileWrite $0 "[DEPLOY]$\r$\n"
  FileWrite $0 "COLLECT_KEY=$CollectKey$\r$\n"
  FileWrite $0 "LOG_KEY=$LogKey$\r$\n"
  FileWrite $0 "INFOQRY_APPID=$InfoQueryAppId$\r$\n"
  FileWrite $0 "URL_D=$UrlD$\r$\n"
  FileWrite $0 "URL_YKP=$UrlYkp$\r$\n"
  ${If} $CaBundle != ""
    FileWrite $0 "CA_BUNDLE=$CaBundle$\r$\n"
  ${EndIf}
  ${If} $LocalClientUrl != ""
    FileWrite $0 "LOCAL_CLIENT_URL=$LocalClientUrl$\r$\n"
  ${EndIf}
  FileClose $0
  ${IfNot} ${Errors}
    Goto done
  ${EndIf}
  StrCpy $SettingsError "Cannot write $INSTDIR\quillmark.ini."
removeFile:
  Delete "$INSTDIR\quillmark.ini"
done:
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
