; The Windows installer of 禾页, made on Linux with Debian's makensis:
;   makensis -DVERSION=0.2.1 -DAPP_DIR=<folder with the programs> -DOUT_FILE=<setup.exe> mirelo.nsi
; It installs for the current user only (no administrator) and writes nothing but the files listed
; below into the install folder: whatever else lies there (the user's own files) and the user's
; data in AppData are left as they are, and there is no uninstaller that could remove the folder.
;   setup.exe               the folder page, then the progress page
;   setup.exe /PASSIVE      only the progress page, closing itself when done (the updater's mode)
;   setup.exe /S            nothing shown
;   ... /D=C:\some\folder   the install folder (last, unquoted, as NSIS reads it)
; The exit code is 0 once every file is in place, 2 when one could not be written.
Unicode true
Target amd64-unicode

!ifndef VERSION
  !error "VERSION must be given: makensis -DVERSION=..."
!endif
!ifndef APP_DIR
  !error "APP_DIR (the folder holding the programs) must be given"
!endif
!ifndef OUT_FILE
  !error "OUT_FILE (the installer to write) must be given"
!endif

!include "FileFunc.nsh"

Name "禾页"
Caption "禾页 ${VERSION}"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\mirelo"
SetCompressor /SOLID lzma
ShowInstDetails show
ManifestDPIAware true

Var passive

Page directory skip_when_passive
Page instfiles

Function .onInit
  StrCpy $passive 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PASSIVE" $R1
  IfErrors +2
    StrCpy $passive 1
FunctionEnd

Function skip_when_passive
  StrCmp $passive 1 0 +2
    Abort
FunctionEnd

; The program that started this installer may still be ending: wait (up to 30 s) until the file
; in $R0 can be opened for writing, or is not there.
Function wait_until_writable
  StrCpy $R2 0
  wait:
    IfFileExists "$R0" 0 done
    ClearErrors
    FileOpen $R1 "$R0" a
    IfErrors 0 opened
    IntOp $R2 $R2 + 1
    IntCmp $R2 150 done
    Sleep 200
    Goto wait
  opened:
    FileClose $R1
  done:
FunctionEnd

!macro PROGRAM_FILE NAME
  StrCpy $R0 "$INSTDIR\${NAME}"
  Call wait_until_writable
  ClearErrors
  File "${APP_DIR}/${NAME}"
  IfErrors 0 +4
    DetailPrint "cannot write $INSTDIR\${NAME}"
    SetErrorLevel 2
    Abort "cannot write $INSTDIR\${NAME}"
!macroend

Section "program"
  StrCmp $passive 1 0 +2
    SetAutoClose true
  SetOutPath "$INSTDIR"
  ; An existing file is replaced, but a failure is reported rather than asked about.
  SetOverwrite try
  ; The package's files, and only these.
  !insertmacro PROGRAM_FILE "mirelo-updater.exe"
SectionEnd
