; The scheduled task that starts the agent at the logon of any user, with highest privileges.

!include LogicLib.nsh
!include WordFunc.nsh

!define TASK_NAME "Quillmark"

; Registers (or replaces) the task for $INSTDIR\Quillmark.exe. $0 = schtasks' exit status.
Function RegisterLogonTask
  Push $1
  Push $2
  ${WordReplace} "$INSTDIR" "&" "&amp;" "+" $2
  ${WordReplace} "$2" "<" "&lt;" "+" $2
  ${WordReplace} "$2" ">" "&gt;" "+" $2
  InitPluginsDir
  FileOpen $1 "$PLUGINSDIR\task.xml" w
  FileWriteWord $1 0xFEFF
  FileWriteUTF16LE $1 '<?xml version="1.0" encoding="UTF-16"?>$\r$\n'
  FileWriteUTF16LE $1 '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">$\r$\n'
  FileWriteUTF16LE $1 '  <RegistrationInfo><Description>Quillmark invoice collection: one run at each logon.</Description></RegistrationInfo>$\r$\n'
  FileWriteUTF16LE $1 '  <Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>$\r$\n'
  ; The group Users (S-1-5-32-545): runs in the session of whoever logs on, elevated for
  ; administrators, with no prompt.
  FileWriteUTF16LE $1 '  <Principals><Principal id="Author"><GroupId>S-1-5-32-545</GroupId><RunLevel>HighestAvailable</RunLevel></Principal></Principals>$\r$\n'
  FileWriteUTF16LE $1 '  <Settings>$\r$\n'
  FileWriteUTF16LE $1 '    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>$\r$\n'
  FileWriteUTF16LE $1 '    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>$\r$\n'
  FileWriteUTF16LE $1 '    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>$\r$\n'
  FileWriteUTF16LE $1 '    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>$\r$\n'
  FileWriteUTF16LE $1 '    <Enabled>true</Enabled>$\r$\n'
  FileWriteUTF16LE $1 '  </Settings>$\r$\n'
  FileWriteUTF16LE $1 '  <Actions Context="Author"><Exec>$\r$\n'
  FileWriteUTF16LE $1 '    <Command>$2\Quillmark.exe</Command>$\r$\n'
  FileWriteUTF16LE $1 '    <WorkingDirectory>$2</WorkingDirectory>$\r$\n'
  FileWriteUTF16LE $1 '  </Exec></Actions>$\r$\n'
  FileWriteUTF16LE $1 '</Task>$\r$\n'
  FileClose $1
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /TN "${TASK_NAME}" /XML "$PLUGINSDIR\task.xml" /F'
  Pop $0
  Pop $2
  Pop $1
FunctionEnd

Function un.DeleteLogonTask
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /TN "${TASK_NAME}" /F'
  Pop $0
FunctionEnd
