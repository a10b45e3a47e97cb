; The pages of the interactive setup and uninstall. The folder page's leave function and the
; settings page's functions call the checks of quillmark.nsi and settings.nsh; the look of the
; pages is all here.

!include LogicLib.nsh
!include nsDialogs.nsh

Page directory "" "" DirectoryPageLeave
Page custom SettingsPage SettingsPageLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function DirectoryPageLeave
  Call CheckInstallFolder
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$0"
    Abort
  ${EndIf}
FunctionEnd

Var FieldCollectKey
Var FieldLogKey
Var FieldInfoQueryAppId
Var FieldUrlD
Var FieldUrlYkp
Var FieldCaBundle
Var FieldLocalClientUrl
Var FieldProxy

!macro _SettingsField LABEL VALUE TOP FIELD
  ${NSD_CreateLabel} 0 ${TOP}u 30% 12u "${LABEL}"
  Pop $0
  ${NSD_CreateText} 32% ${TOP}u 68% 12u "${VALUE}"
  Pop ${FIELD}
!macroend

; Asked for only when neither the command line, a settings file nor an installation gives the
; settings (or what they give is incomplete).
Function SettingsPage
  Call ResolveSettings
  ${IfThen} $SettingsError == "" ${|} Abort ${|}
  nsDialogs::Create 1018
  Pop $0
  !insertmacro _SettingsField "COLLECT_KEY" "$CollectKey" 0 $FieldCollectKey
  !insertmacro _SettingsField "LOG_KEY" "$LogKey" 16 $FieldLogKey
  !insertmacro _SettingsField "INFOQRY_APPID" "$InfoQueryAppId" 32 $FieldInfoQueryAppId
  !insertmacro _SettingsField "URL_D" "$UrlD" 48 $FieldUrlD
  !insertmacro _SettingsField "URL_YKP" "$UrlYkp" 64 $FieldUrlYkp
  !insertmacro _SettingsField "CA_BUNDLE (optional)" "$CaBundle" 80 $FieldCaBundle
  !insertmacro _SettingsField "LOCAL_CLIENT_URL (optional)" "$LocalClientUrl" 96 $FieldLocalClientUrl
  !insertmacro _SettingsField "PROXY (optional)" "$Proxy" 112 $FieldProxy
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
  ${NSD_GetText} $FieldProxy $Proxy
  Call CheckSettings
  ${If} $SettingsError != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$SettingsError"
    Abort
  ${EndIf}
  StrCpy $SettingsGiven 1
  StrCpy $SettingsMode "given"
FunctionEnd
