; The scheduled task that starts the agent. QuillmarkSetup.dll registers it (setup_install.cpp,
; task_definition.cpp): its definition reaches schtasks in a new file that only Administrators and
; SYSTEM can open, and stays in the log folder as task.xml, a record of what schtasks was given.
;   system (default): as SYSTEM, at any logon after a short delay and every hour with a random
;                     delay, only with a network, one instance at a time, stopped after 4 hours
;   logon (/TASK=logon): at any logon, in the user's session (group Users), with highest
;                     privileges; the agent shows its tray icon there

!include LogicLib.nsh

!define TASK_NAME "Quillmark"

Function un.DeleteTask
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /TN "${TASK_NAME}" /F'
  Pop $0
FunctionEnd
