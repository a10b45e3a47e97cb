; Calls into QuillmarkSetup.dll (installer/helper), unpacked into $PLUGINSDIR by .onInit and
; un.onInit. LogStep writes to $StepLog, declared by quillmark.nsi.

; Calls FUNCTION of QuillmarkSetup.dll with SIGNATURE (registers, e.g. "w r1, w r2", so that no
; value is parsed as part of the call). $0 = "0" on success, else the Win32 error code, or "error"
; when the call itself failed. ?c: the functions are cdecl (what matters for a 32-bit setup); ?u
; unloads the DLL again, so that NSIS can remove it at the end.
!macro Helper FUNCTION SIGNATURE
  System::Call '$PLUGINSDIR\QuillmarkSetup.dll::${FUNCTION}(${SIGNATURE}) i .r0 ?cu'
!macroend

!macro LogStep TEXT
  Push $R8
  Push $R9
  StrCpy $R8 $StepLog
  StrCpy $R9 "${TEXT}"
  System::Call '$PLUGINSDIR\QuillmarkSetup.dll::QmLogStep(w R8, w R9) i .R9 ?cu'
  Pop $R9
  Pop $R8
!macroend
