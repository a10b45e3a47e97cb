; The scheduled task that starts the agent. Its definition comes from QuillmarkSetup.dll and stays
; in the log folder as task.xml: what setup handed to schtasks.
;   system (default): as SYSTEM, at any logon after a short delay and every hour with a random
;                     delay, only with a network, one instance at a time, stopped after 4 hours
;   logon (/TASK=logon): at any logon, in the user's session (group Users), with highest
;                     privileges; the agent shows its tray icon there

!include LogicLib.nsh

!define TASK_NAME "Quillmark"

; Registers (or replaces) the task of kind $TaskKind for $INSTDIR\Quillmark.exe. $0 = "0" on
; success, else why it failed.
Function RegisterTask
  Push $1
  Push $2
  Push $3
  StrCpy $1 "$INSTDIR\log\task.xml"
  StrCpy $2 $TaskKind
  StrCpy $3 $INSTDIR
  !insertmacro Helper QmWriteTaskDefinition "w r1, w r2, w r3"
  ${If} $0 S!= "0"
    StrCpy $0 "cannot write its definition $1 (error $0)"
  ${Else}
    nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /TN "${TASK_NAME}" /XML "$1" /F'
    Pop $0
    ${IfThen} $0 S!= "0" ${|} StrCpy $0 "schtasks: $0" ${|}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Function un.DeleteTask
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /TN "${TASK_NAME}" /F'
  Pop $0
FunctionEnd
