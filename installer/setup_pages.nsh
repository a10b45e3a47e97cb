; The pages of the interactive setup and uninstall (Modern UI): welcome, folder, settings,
; progress and finish with the installation check; the uninstaller's confirmation and progress.
; The folder page's leave function and the settings page's functions call the checks of
; quillmark.nsi and settings.nsh; the look of the pages is all here, their texts in
; languages.nsh.

!include LogicLib.nsh
!include nsDialogs.nsh
!include MUI2.nsh

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "images/welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "images/header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "images/header.bmp"
!define MUI_ABORTWARNING
; The progress page stays until Next: the person sees that every step went through.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_UNABORTWARNING
; The check may reach the cloud services: it ends after this long.
!define CHECK_TIMEOUT_MINUTES 3

!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryPageLeave
!insertmacro MUI_PAGE_DIRECTORY
Page custom SettingsPage SettingsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE FinishPagePre
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default; .onInit chooses by the system's UI language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!include "languages.nsh"

; Chinese for any Chinese UI language, English for every other.
!macro ChooseLanguage
  System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
  IntOp $0 $0 & 0x3FF
  ${If} $0 = 0x04
    StrCpy $LANGUAGE ${LANG_SIMPCHINESE}
  ${Else}
    StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${EndIf}
!macroend

Function DirectoryPageLeave
  Call CheckInstallFolder
  ${If} $0 != ""
    ${If} $FolderCheckCode S== "145"
      StrCpy $0 "$(FolderNotOurs)"
    ${ElseIf} $FolderCheckCode S== "267"
      StrCpy $0 "$(FolderIsFile)"
    ${ElseIf} $FolderCheckCode S== "161"
      StrCpy $0 "$(FolderIsRoot)"
    ${ElseIf} $FolderCheckCode S== "183"
      StrCpy $0 "$(FolderExists)"
    ${ElseIf} $FolderCheckCode S== "1307"
      ; Which folder, and who could change it, as the helper names them.
      StrCpy $0 "$(FolderChangeable)$\r$\n$\r$\n$0"
    ${Else}
      StrCpy $0 "$(FolderUnreadable)"
    ${EndIf}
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

; One row of the settings page: the label, the field (Text or Password) and the form of its value
; in grey beside it. Rows are 17 units apart; the page has 140.
!macro _SettingsRow ROW LABEL KIND VALUE HINT FIELD FIELD_WIDTH
  !define /math _TOP ${ROW} * 17
  !define /math _TEXT_TOP ${_TOP} + 2
  ${NSD_CreateLabel} 0 ${_TEXT_TOP}u 74u 10u "${LABEL}"
  Pop $0
  ${NSD_Create${KIND}} 76u ${_TOP}u ${FIELD_WIDTH}u 12u "${VALUE}"
  Pop ${FIELD}
  ${NSD_CreateLabel} 200u ${_TEXT_TOP}u 100u 10u "${HINT}"
  Pop $0
  SetCtlColors $0 808080 transparent
  !undef _TEXT_TOP
  !undef _TOP
!macroend

; Asked for only when neither the command line, a settings file nor an installation gives the
; settings (or what they give is incomplete). The keys are masked.
Function SettingsPage
  Call ResolveSettings
  ${IfThen} $SettingsError == "" ${|} Abort ${|}
  !insertmacro MUI_HEADER_TEXT "$(SettingsTitle)" "$(SettingsSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  !insertmacro _SettingsRow 0 "$(LabelCollectKey)" Password "$CollectKey" "$(HintKey)" $FieldCollectKey 120
  !insertmacro _SettingsRow 1 "$(LabelLogKey)" Password "$LogKey" "$(HintKey)" $FieldLogKey 120
  !insertmacro _SettingsRow 2 "$(LabelAppId)" Text "$InfoQueryAppId" "$(HintAppId)" $FieldInfoQueryAppId 120
  !insertmacro _SettingsRow 3 "$(LabelUrlD)" Text "$UrlD" "$(HintUrl)" $FieldUrlD 120
  !insertmacro _SettingsRow 4 "$(LabelUrlYkp)" Text "$UrlYkp" "$(HintUrl)" $FieldUrlYkp 120
  !insertmacro _SettingsRow 5 "$(LabelCaBundle)" Text "$CaBundle" "$(HintCaBundle)" $FieldCaBundle 86
  ${NSD_CreateBrowseButton} 164u 84u 32u 14u "$(BrowseButton)"
  Pop $0
  ${NSD_OnClick} $0 BrowseCaBundle
  !insertmacro _SettingsRow 6 "$(LabelLocalClient)" Text "$LocalClientUrl" "$(HintLocalClient)" $FieldLocalClientUrl 120
  !insertmacro _SettingsRow 7 "$(LabelProxy)" Text "$Proxy" "$(HintProxy)" $FieldProxy 120
  nsDialogs::Show
FunctionEnd

Function BrowseCaBundle
  Pop $0
  ${NSD_GetText} $FieldCaBundle $1
  nsDialogs::SelectFileDialog open "$1" "$(CaBundleFilter)"
  Pop $1
  ${IfThen} $1 != "" ${|} ${NSD_SetText} $FieldCaBundle $1 ${|}
FunctionEnd

; The message about the field $SettingsErrorField names (as the page labels it) in $0, its
; field in $1.
!macro _FieldProblem NAME LABEL FORM HINT FIELD
  ${If} $SettingsErrorField == "${NAME}"
    ${If} $SettingsErrorMissing = 1
      StrCpy $0 "$(Missing1)$(${LABEL})$(Missing2)$(${HINT})$(Missing3)"
    ${Else}
      StrCpy $0 "$(Malformed1)$(${LABEL})$(Malformed2)$(${FORM})$(Malformed3)"
    ${EndIf}
    StrCpy $1 ${FIELD}
  ${EndIf}
!macroend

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
    StrCpy $0 $SettingsError
    StrCpy $1 $FieldCollectKey
    !insertmacro _FieldProblem COLLECT_KEY LabelCollectKey FormKey HintKey $FieldCollectKey
    !insertmacro _FieldProblem LOG_KEY LabelLogKey FormKey HintKey $FieldLogKey
    !insertmacro _FieldProblem INFOQRY_APPID LabelAppId FormAppId HintAppId $FieldInfoQueryAppId
    !insertmacro _FieldProblem URL_D LabelUrlD FormUrl HintUrl $FieldUrlD
    !insertmacro _FieldProblem URL_YKP LabelUrlYkp FormUrl HintUrl $FieldUrlYkp
    !insertmacro _FieldProblem CA_BUNDLE LabelCaBundle FormCaBundle HintCaBundle $FieldCaBundle
    !insertmacro _FieldProblem LOCAL_CLIENT_URL LabelLocalClient FormLocalClient HintLocalClient $FieldLocalClientUrl
    !insertmacro _FieldProblem PROXY LabelProxy FormProxy HintProxy $FieldProxy
    MessageBox MB_OK|MB_ICONEXCLAMATION "$0"
    ${NSD_SetFocus} $1
    SendMessage $1 ${EM_SETSEL} 0 -1
    Abort
  ${EndIf}
  StrCpy $SettingsGiven 1
  StrCpy $SettingsMode "given"
FunctionEnd

Var FinishTaskText
Var CheckButton
Var CheckReport

Function FinishPagePre
  ${If} $TaskKind == "logon"
    StrCpy $FinishTaskText "$(FinishTaskLogon)"
  ${Else}
    StrCpy $FinishTaskText "$(FinishTaskSystem)"
  ${EndIf}
FunctionEnd

; The check's button below the text, and the box its report appears in, on this page: no other
; program is started with setup's rights to show it (an editor's Open dialog could start anything).
Function FinishPageShow
  ; The text ends above the button (MUI makes it as tall as the page).
  System::Call '*(i, i, i, i) p .r1'
  System::Call 'user32::GetWindowRect(p $mui.FinishPage.Text, p r1)'
  System::Call '*$1(i .r2, i .r3, i .r4, i .r5)'
  System::Free $1
  IntOp $4 $4 - $2
  IntOp $5 $5 - $3
  IntOp $5 $5 * 98
  IntOp $5 $5 / 130
  System::Call 'user32::SetWindowPos(p $mui.FinishPage.Text, p 0, i 0, i 0, i r4, i r5, i 0x16)'
  ${NSD_CreateButton} 120u 150u 120u 16u "$(CheckOption)"
  Pop $CheckButton
  ${NSD_OnClick} $CheckButton RunInstallationCheck
  nsDialogs::CreateControl EDIT \
    ${DEFAULT_STYLES}|${WS_TABSTOP}|${WS_VSCROLL}|${WS_HSCROLL}|${ES_MULTILINE}|${ES_READONLY}|${ES_AUTOVSCROLL}|${ES_AUTOHSCROLL} \
    ${__NSD_Text_EXSTYLE} 10u 10u 305u 180u ""
  Pop $CheckReport
  ; In a fixed-width font, so that the report's columns line up.
  CreateFont $0 "$(ReportFont)" 8
  SendMessage $CheckReport ${WM_SETFONT} $0 1
  SetCtlColors $CheckReport 000000 FFFFFF
  ShowWindow $CheckReport ${SW_HIDE}
FunctionEnd

; Runs the installed agent's --check and shows its report in the page's own box, in place of the
; page's text; the report is also kept as log\setup-check.txt (it names the taxpayers: the log
; folder is for administrators only).
Function RunInstallationCheck
  Pop $0
  EnableWindow $CheckButton 0
  Banner::show "$(CheckRunning)"
  StrCpy $1 $INSTDIR
  StrCpy $2 "$INSTDIR\log\setup-check.txt"
  StrCpy $3 "$(CheckOk)"
  StrCpy $4 "$(CheckProblems)"
  StrCpy $5 "$(CheckFailed)"
  StrCpy $6 "$(CheckTimedOut)"
  StrCpy $8 $CheckReport
  ; The agent inherits setup's environment: the report in the language of the pages around it.
  System::Call 'kernel32::SetEnvironmentVariable(t "QUILLMARK_LANG", t "$(CheckLanguage)") i'
  !define /math _CHECK_SECONDS ${CHECK_TIMEOUT_MINUTES} * 60
  !insertmacro Helper QmShowCheck "p r8, w r1, w r2, w r3, w r4, w r5, w r6, i ${_CHECK_SECONDS}, *i .r7"
  !undef _CHECK_SECONDS
  Banner::destroy
  ${If} $0 S== "0"
    ShowWindow $mui.FinishPage.Image ${SW_HIDE}
    ShowWindow $mui.FinishPage.Title ${SW_HIDE}
    ShowWindow $mui.FinishPage.Text ${SW_HIDE}
    ShowWindow $CheckButton ${SW_HIDE}
    ShowWindow $CheckReport ${SW_SHOW}
    ${NSD_SetFocus} $CheckReport
  ${Else}
    EnableWindow $CheckButton 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(CheckNotRun)"
  ${EndIf}
FunctionEnd
