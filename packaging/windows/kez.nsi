; The KEZ installer for Windows: KEZUpdater.exe and the folder layout it
; expects under Program Files, a Start-menu entry that starts the updater
; (which starts the client), and an uninstaller. Built on Linux with makensis:
;   makensis -DVERSION=1.0.0.1 -DUPDATER=KEZUpdater.exe [-DCLIENT_DIR=folder] -DOUTFILE=kez-setup.exe kez.nsi
; CLIENT_DIR is the deployed Qt client (kez_acc.exe with the Qt DLLs beside it,
; as windeployqt leaves it); without it the first start of the updater installs
; the newest release.
Unicode true
; KEZUpdater.exe is an x86-64 program, and so is the installer (it also runs on a 64-bit-only Wine)
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is required"
!endif
!ifndef UPDATER
  !error "UPDATER (the path of KEZUpdater.exe) is required"
!endif
!ifndef OUTFILE
  !define OUTFILE "kez-setup.exe"
!endif

!define PRODUCT "KEZ"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KEZ"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KEZ"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "KEZ accounting installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "KEZ"
VIAddVersionKey "LegalCopyright" "KEZ"

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Farsi"
!insertmacro MUI_LANGUAGE "English"

Section "KEZ" Main
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "/oname=KEZUpdater.exe" "${UPDATER}"
  CreateDirectory "$INSTDIR\KEZ"
!ifdef CLIENT_DIR
  SetOutPath "$INSTDIR\KEZ"
  File /r "${CLIENT_DIR}\*.*"
!endif
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\KEZ.lnk" "$INSTDIR\KEZUpdater.exe" "" "$INSTDIR\KEZUpdater.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KEZ"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "KEZ"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KEZUpdater.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$SMPROGRAMS\KEZ.lnk"
  ; What the updater keeps beside itself goes too: the client, its backup,
  ; a package and a swap in progress.
  RMDir /r "$INSTDIR\KEZ"
  RMDir /r "$INSTDIR\KEZ.bak"
  RMDir /r "$INSTDIR\update"
  Delete "$INSTDIR\kez.zip"
  Delete "$INSTDIR\update.journal"
  Delete "$INSTDIR\KEZUpdater.accepted"
  Delete "$INSTDIR\KEZUpdater.ini"
  Delete "$INSTDIR\KEZUpdater.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
