; Waiting for Verdigrove's programs to end before files are replaced or
; deleted. A plant saves itself on its way out, after its window has gone,
; and a plant that was catching up may take a while: only the end of every
; process counts. Processes are found by their file names (Verdigrove.exe,
; VGServer.exe, WallglintSurface.exe) in a snapshot of the system's
; processes; the wait is bounded, and when something still runs the user is
; told and the setup program or the uninstaller stops, changing nothing.
;
; !insertmacro STOP_PROGRAMS_WAIT "" (and "un.") defines
; ${prefix}WaitForProgramsToEnd; call it after the programs were asked to
; end.

!ifndef VG_STOP_PROGRAMS_NSH
!define VG_STOP_PROGRAMS_NSH

!define VG_WAIT_PROGRAMS_TRIES 900 ; of 100 ms: 90 seconds
!define VG_TH32CS_SNAPPROCESS 2
!if ${NSIS_PTR_SIZE} > 4
  !define VG_PROCESSENTRY32_SIZE 304
!else
  !define VG_PROCESSENTRY32_SIZE 296
!endif

!macro STOP_PROGRAMS_WAIT prefix
; Leaves on the stack how many of Verdigrove's programs run now.
Function ${prefix}CountVerdigrovePrograms
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $4 0
  System::Call "kernel32::CreateToolhelp32Snapshot(i ${VG_TH32CS_SNAPPROCESS}, i 0) p .r0"
  ${If} $0 <> -1
  ${AndIf} $0 <> 0
    System::Alloc ${VG_PROCESSENTRY32_SIZE}
    Pop $1
    System::Call "*$1(i ${VG_PROCESSENTRY32_SIZE})"
    System::Call "kernel32::Process32First(p r0, p r1) i .r2"
    ${DoWhile} $2 <> 0
      System::Call "*$1(i, i, i, p, i, i, i, i, i, &t260 .r3)"
      ; StrCmp is not case-sensitive, as file names are not.
      ${If} $3 == "VGServer.exe"
      ${OrIf} $3 == "Verdigrove.exe"
      ${OrIf} $3 == "WallglintSurface.exe"
        IntOp $4 $4 + 1
      ${EndIf}
      System::Call "kernel32::Process32Next(p r0, p r1) i .r2"
    ${Loop}
    System::Free $1
    System::Call "kernel32::CloseHandle(p r0)"
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function ${prefix}WaitForProgramsToEnd
  Push $0
  Push $1
  StrCpy $1 ${VG_WAIT_PROGRAMS_TRIES}
  ${Do}
    Call ${prefix}CountVerdigrovePrograms
    Pop $0
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    ${If} $1 <= 0
      ${Break}
    ${EndIf}
    ${If} $1 == ${VG_WAIT_PROGRAMS_TRIES}
      DetailPrint "Waiting for the plants to save and end"
    ${EndIf}
    Sleep 100
    IntOp $1 $1 - 1
  ${Loop}
  ${If} $0 != 0
    DetailPrint "Verdigrove programs still running: $0"
    MessageBox MB_ICONSTOP "Verdigrove is still running ($0 of its programs did not end within 90 seconds), so nothing has been changed.$\r$\n$\r$\nPlease wait a moment, or end VGServer.exe, Verdigrove.exe and WallglintSurface.exe in the Task Manager, and start this program again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend

!endif
