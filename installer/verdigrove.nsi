; Verdigrove setup: installs the programs, the hook library with its
; surface, the guide and the first plants, writes the install record the
; programs find their folders by, and builds the uninstaller.
;
; Built by the Windows build (installer/CMakeLists.txt):
;   makensis [-DVG_BIN32_DIR=...] [-DVG_BIN64_DIR=...] [-DVG_SETUP64]
;            -DVG_DOCS_DIR=... -DVG_SPECIES_DIR=...
;            -DVG_FILE_LIST=... -DVG_OUTPUT=... verdigrove.nsi
; (build-installer.sh writes the file list: the guide's pictures and the
; species sources, one File and one Delete line each.)
; With both program folders it installs the 64-bit programs on 64-bit
; Windows and the 32-bit ones elsewhere. VG_SETUP64 makes a 64-bit setup
; program (64-bit programs only).
;
; Silent use: Setup.exe /S [/D=folder]; Uninstall.exe /S [/REMOVEPLANTS].
; The record keeps each folder in the system's ANSI code page where that
; spells it (as earlier versions did), else in UTF-8, which the programs
; read on Windows 10 1903 and later (UTF-8 is their code page there). On
; older Windows a folder the ANSI code page cannot spell is refused (exit
; code 2; silently, the reason is written to %TEMP%\VerdigroveSetup.log).

!ifdef VG_SETUP64
  Target amd64-unicode
!else
  Unicode true
!endif
!ifndef VG_BIN32_DIR
  !ifndef VG_BIN64_DIR
    !error "VG_BIN32_DIR or VG_BIN64_DIR must name the programs' folder"
  !endif
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "Verdigrove"
!define VERSION "1.8.2"
!define MAKER "Veltrane"
!define RECORD_KEY "Software\Veltrane"
!define RECORD_VALUE "Verdigrove"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Verdigrove"

!ifndef VG_OUTPUT
  !define VG_OUTPUT "VerdigroveSetup-${VERSION}.exe"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "x64.nsh"
!include "WinVer.nsh"
!include "${VG_FILE_LIST}" ; INSTALL_LISTED_FILES, UNINSTALL_LISTED_FILES

Name "${PRODUCT} ${VERSION}"
OutFile "${VG_OUTPUT}"
InstallDir "$PROGRAMFILES\Verdigrove"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "LegalCopyright" "${MAKER}"

Var DataDir

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION}: living house plants on your desktop.$\r$\n$\r$\nIf ${PRODUCT} is running, Setup closes it and your plants first (they are saved). Click Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Verdigrove.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Verdigrove.htm"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the user guide"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Stops everything of Verdigrove that runs: the control panel is asked to
; Quit (command 7 of its main dialog, found by its caption and its plant
; list, id 1024), which closes every plant; then any plant server left
; (window class "VerdigroveMainWnd") gets WM_CLOSE, and a desktop surface
; that outlives them is closed too. Each wait is bounded.
!macro STOP_VERDIGROVE prefix
Function ${prefix}StopVerdigrove
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    FindWindow $0 "#32770" "Verdigrove" "" $2
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    GetDlgItem $1 $0 1024
    ${If} $1 != 0
      DetailPrint "Closing the Verdigrove control panel"
      SendMessage $0 ${WM_COMMAND} 7 0 /TIMEOUT=5000
      Push $0
      Push 300
      Call ${prefix}WaitWindowGone
      Pop $1
      ${If} $1 == 0
        StrCpy $2 $0 ; did not quit: look past it
      ${Else}
        StrCpy $2 0
      ${EndIf}
    ${Else}
      StrCpy $2 $0
    ${EndIf}
  ${Loop}

  StrCpy $2 0
  ${Do}
    FindWindow $0 "VerdigroveMainWnd" "" "" $2
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    DetailPrint "Closing a plant"
    System::Call "user32::PostMessageA(p r0, i ${WM_CLOSE}, i 0, i 0)"
    Push $0
    Push 100
    Call ${prefix}WaitWindowGone
    Pop $1
    ${If} $1 == 0
      StrCpy $2 $0 ; still there: look past it
    ${Else}
      StrCpy $2 0
    ${EndIf}
  ${Loop}

  FindWindow $0 "WallglintSurface"
  ${If} $0 != 0
    Push $0
    Push 150
    Call ${prefix}WaitWindowGone
    Pop $1
    ${If} $1 == 0
      System::Call "user32::PostMessageA(p r0, i ${WM_CLOSE}, i 0, i 0)"
      Push $0
      Push 50
      Call ${prefix}WaitWindowGone
      Pop $1
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Stack: window, tries of 100 ms. Leaves 1 when the window is gone, 0 when
; it is still there after the tries.
Function ${prefix}WaitWindowGone
  Exch $1 ; tries
  Exch
  Exch $0 ; window
  Push $2
  StrCpy $2 0
  ${Do}
    IsWindow $0 0 gone
    ${If} $1 <= 0
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $1 $1 - 1
  ${Loop}
  StrCpy $2 0
  Goto done
  gone:
  StrCpy $2 1
  done:
  StrCpy $1 $2
  Pop $2
  Pop $0
  Exch $1
FunctionEnd
!macroend
!insertmacro STOP_VERDIGROVE ""
!insertmacro STOP_VERDIGROVE "un."
!include "${__FILEDIR__}/stop_programs.nsh"
!insertmacro STOP_PROGRAMS_WAIT ""
!insertmacro STOP_PROGRAMS_WAIT "un."

Function .onInit
  SetShellVarContext all
  SetRegView 32
!ifdef VG_BIN64_DIR
  ${If} ${RunningX64}
    ; 64-bit programs go to the 64-bit program folder, unless a folder was
    ; given (/D=) or an earlier installation named one.
    ${If} $INSTDIR == "$PROGRAMFILES\Verdigrove"
      StrCpy $INSTDIR "$PROGRAMFILES64\Verdigrove"
    ${EndIf}
  ${EndIf}
!endif
!ifndef VG_BIN32_DIR
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "This setup program installs the 64-bit ${PRODUCT}; on this Windows use the 32-bit setup program." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
!endif
FunctionEnd

; Leaves 1 when the ANSI code page spells the path (older Windows run the
; programs with it as their code page), else 0.
Function FitsAnsi
  Exch $0
  Push $1
  Push $2
  System::Alloc 2048
  Pop $2
  StrCpy $1 0
  ; WC_NO_BEST_FIT_CHARS: no look-alike letters, a character is spelled or not
  System::Call "kernel32::WideCharToMultiByte(i 0, i 0x400, w r0, i -1, p r2, i 2048, p 0, *i 0 r1) i .r0"
  System::Free $2
  ${If} $0 == 0
  ${OrIf} $1 != 0
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Windows 10 1903 (build 18362) and later run the programs with UTF-8 as
; their code page: there any folder name can be stored.
!define UTF8_PROGRAMS_BUILD 18362

; Writes the folder $R0 into the record at address $R1, zero-terminated, in
; at most $R2 bytes: in the ANSI code page where it spells it and the bytes
; cannot be taken for UTF-8, else (where the programs read it) in UTF-8.
; Leaves the bytes written, terminator included, in $R0; 0 when the folder
; does not fit or cannot be stored.
Function StoreFolder
  Push $R3
  Push $R4
  System::Call "kernel32::WideCharToMultiByte(i 0, i 0x400, w R0, i -1, p R1, i R2, p 0, *i 0 R3) i .R4"
  ${If} $R3 != 0
    StrCpy $R4 0
  ${EndIf}
  ${If} ${AtLeastBuild} ${UTF8_PROGRAMS_BUILD}
    ${If} $R4 != 0
      ; MB_ERR_INVALID_CHARS: bytes that read as UTF-8 (ASCII among them)
      System::Call "kernel32::MultiByteToWideChar(i 65001, i 8, p R1, i -1, p 0, i 0) i .R3"
      ${If} $R3 != 0
        StrCpy $R4 0
      ${EndIf}
    ${EndIf}
    ${If} $R4 == 0
      System::Call "kernel32::WideCharToMultiByte(i 65001, i 0, w R0, i -1, p R1, i R2, p 0, p 0) i .R4"
    ${EndIf}
  ${EndIf}
  StrCpy $R0 $R4
  Pop $R4
  Pop $R3
FunctionEnd

; Leaves 1 when the programs can find the folder again through the record
; (the ANSI code page spells it, or the programs read UTF-8), else 0.
Function FitsRecord
  ${If} ${AtLeastBuild} ${UTF8_PROGRAMS_BUILD}
    Exch $0
    StrCpy $0 1
    Exch $0
  ${Else}
    Call FitsAnsi
  ${EndIf}
FunctionEnd

; The record keeps the folder in 260 bytes, its terminator included.
Function .onVerifyInstDir
  StrLen $0 $INSTDIR
  ${If} $0 > 259
    Abort
  ${EndIf}
  Push $INSTDIR
  Call FitsRecord
  Pop $0
  ${If} $0 == 0
    Abort
  ${EndIf}
FunctionEnd

; Refuses a folder the programs could not find again: told in a box, or,
; silently, in %TEMP%\VerdigroveSetup.log; the exit code is 2. Nothing is
; installed anywhere else instead.
Function CheckFolderNames
  Push $0
  Push $1
  ${ForEach} $1 0 1 + 1
    ${If} $1 == 0
      Push $INSTDIR
    ${Else}
      Push $DataDir
    ${EndIf}
    Call FitsRecord
    Pop $0
    ${If} $0 == 0
      ${If} $1 == 0
        StrCpy $0 "$INSTDIR"
      ${Else}
        StrCpy $0 "$DataDir"
      ${EndIf}
      StrCpy $0 "${PRODUCT} cannot be installed into $0: its name has characters that the language for non-Unicode programs of this Windows cannot show. Choose a folder whose name has none of them."
      ${If} ${Silent}
        FileOpen $1 "$TEMP\VerdigroveSetup.log" w
        FileWriteUTF16LE /BOM $1 "$0$\r$\n"
        FileClose $1
      ${EndIf}
      MessageBox MB_ICONSTOP "$0" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${Next}
  Pop $1
  Pop $0
FunctionEnd

; The install record: 540 bytes, perUser (uint16) at 14, the program
; folder from 16 and the data folder from 276, each zero-terminated, the
; rest zero. Longer than a registry string of this installer may be, so it
; is built in memory and written with RegSetValueEx.
Function WriteInstallRecord
  StrLen $0 $INSTDIR
  StrLen $1 $DataDir
  ${If} $0 > 259
  ${OrIf} $1 > 263
    MessageBox MB_ICONSTOP "The folder names are too long for Verdigrove:$\r$\n$INSTDIR$\r$\n$DataDir" /SD IDOK
    Abort
  ${EndIf}
  System::Alloc 540
  Pop $0
  ${If} $0 == 0
    Abort "Out of memory"
  ${EndIf}
  System::Call "ntdll::RtlZeroMemory(p r0, i 540)"
  IntOp $1 $0 + 14
  System::Call "*$1(&i2 1)"
  Push $R0
  Push $R1
  Push $R2
  StrCpy $R0 $INSTDIR
  IntOp $R1 $0 + 16
  StrCpy $R2 260
  Call StoreFolder
  StrCpy $1 $R0
  StrCpy $R0 $DataDir
  IntOp $R1 $0 + 276
  StrCpy $R2 264
  Call StoreFolder
  ${If} $R0 == 0
    StrCpy $1 0
  ${EndIf}
  Pop $R2
  Pop $R1
  Pop $R0
  ${If} $1 == 0
    System::Free $0
    MessageBox MB_ICONSTOP "The folder names are too long for Verdigrove:$\r$\n$INSTDIR$\r$\n$DataDir" /SD IDOK
    Abort
  ${EndIf}

  ; KEY_SET_VALUE | KEY_WOW64_32KEY: the 32-bit view, as the programs read it
  System::Call "advapi32::RegCreateKeyExA(p 0x80000002, m '${RECORD_KEY}', i 0, p 0, i 0, i 0x202, p 0, *p .r2, p 0) i .r1"
  ${If} $1 == 0
    System::Call "advapi32::RegSetValueExA(p r2, m '${RECORD_VALUE}', i 0, i 3, p r0, i 540) i .r1"
    System::Call "advapi32::RegCloseKey(p r2)"
  ${EndIf}
  System::Free $0
  ${If} $1 != 0
    MessageBox MB_ICONSTOP "Setup could not write the Verdigrove settings into the registry (error $1)." /SD IDOK
    Abort
  ${EndIf}
  DetailPrint "Install record: $INSTDIR, $DataDir"
FunctionEnd

; The four programs of one build.
!macro INSTALL_PROGRAMS dir
  File "${dir}\VGServer.exe"
  File "${dir}\Verdigrove.exe"
  File "${dir}\Wallglint.dll"
  File "${dir}\WallglintSurface.exe"
!macroend

Section "Verdigrove" SecMain
  SectionIn RO
  SetShellVarContext all
  SetRegView 32
  StrCpy $DataDir "$APPDATA\Verdigrove"
  Call CheckFolderNames

  Call StopVerdigrove
  Call WaitForProgramsToEnd

  SetOutPath "$INSTDIR"
  SetOverwrite on
!ifdef VG_BIN32_DIR & VG_BIN64_DIR
  ${If} ${RunningX64}
    !insertmacro INSTALL_PROGRAMS "${VG_BIN64_DIR}"
  ${Else}
    !insertmacro INSTALL_PROGRAMS "${VG_BIN32_DIR}"
  ${EndIf}
!else ifdef VG_BIN64_DIR
  !insertmacro INSTALL_PROGRAMS "${VG_BIN64_DIR}"
!else
  !insertmacro INSTALL_PROGRAMS "${VG_BIN32_DIR}"
!endif
  File "${VG_DOCS_DIR}\Verdigrove.htm"
  SetOutPath "$INSTDIR\docs"
  File "${VG_DOCS_DIR}\species-format.md"
  !insertmacro INSTALL_LISTED_FILES

  ; The shared plants: each user's folder is seeded from here by the
  ; control panel at its first start.
  SetOutPath "$DataDir"
  File "${VG_SPECIES_DIR}\*.PLT"

  Call WriteInstallRecord

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Verdigrove"
  CreateShortCut "$SMPROGRAMS\Verdigrove\Verdigrove.lnk" "$INSTDIR\Verdigrove.exe" "" "$INSTDIR\Verdigrove.exe" 0
  CreateShortCut "$SMPROGRAMS\Verdigrove\Verdigrove User Guide.lnk" "$INSTDIR\Verdigrove.htm"
  CreateShortCut "$SMPROGRAMS\Verdigrove\Uninstall Verdigrove.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Verdigrove.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 32
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 32
  ; The data folder as the record names it (the programs' own view).
  StrCpy $DataDir "$APPDATA\Verdigrove"

  Call un.StopVerdigrove
  Call un.WaitForProgramsToEnd

  Delete /REBOOTOK "$INSTDIR\VGServer.exe"
  Delete /REBOOTOK "$INSTDIR\Verdigrove.exe"
  Delete /REBOOTOK "$INSTDIR\Wallglint.dll"
  Delete /REBOOTOK "$INSTDIR\WallglintSurface.exe"
  Delete "$INSTDIR\Verdigrove.htm"
  ; Only what Setup put there: the folder may hold files of the user's.
  !insertmacro UNINSTALL_LISTED_FILES
  RMDir "$INSTDIR\images"
  RMDir "$INSTDIR\docs\species"
  Delete "$INSTDIR\docs\species-format.md"
  RMDir "$INSTDIR\docs"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Verdigrove\Verdigrove.lnk"
  Delete "$SMPROGRAMS\Verdigrove\Verdigrove User Guide.lnk"
  Delete "$SMPROGRAMS\Verdigrove\Uninstall Verdigrove.lnk"
  RMDir "$SMPROGRAMS\Verdigrove"
  ; The control panel's own start-up shortcut lives in the user's folder.
  SetShellVarContext current
  Delete "$SMSTARTUP\Verdigrove.lnk"
  SetShellVarContext all

  DeleteRegValue HKLM "${RECORD_KEY}" "${RECORD_VALUE}"
  DeleteRegKey /ifempty HKLM "${RECORD_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; Plants and settings stay unless the user says otherwise.
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/REMOVEPLANTS" $1
  ${IfNot} ${Errors}
    Goto removePlants
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Do you also want to delete your plants and settings?$\r$\n$\r$\nThey are kept in $DataDir, and a new installation of Verdigrove would bring them back to life." \
    /SD IDNO IDYES removePlants
  DetailPrint "Kept the plants in $DataDir"
  Goto done
  removePlants:
  DetailPrint "Deleting the plants in $DataDir"
  RMDir /r "$DataDir"
  done:
SectionEnd
