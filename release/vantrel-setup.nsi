; Vantrel's own installer: the 64-bit programs, the built-in templates beside
; them, a Start-menu shortcut to the window program, the README and the
; licence, for the current user or for all users, with a Programs and
; Features entry and an uninstaller that removes all of it.
;   makensis -DVERSION=1.2.3 -DPROGRAMS=<folder> -DOUTFILE=<setup.exe> vantrel-setup.nsi
; PROGRAMS holds vantrel64.exe, vantrelc64.exe, the four templates, README.txt
; and LICENSE.txt.
; Unattended: Vantrel-<version>-setup.exe /S /CurrentUser (or /AllUsers).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION | PROGRAMS | OUTFILE
  !error "VERSION, PROGRAMS and OUTFILE are given with -D"
!endif

!define PRODUCT "Vantrel"
!define PUBLISHER "The Vantrel authors"
!define UNINST_EXE "Uninstall Vantrel.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

; Windows 11 is 64-bit only: the 64-bit Program Files for all users,
; %LOCALAPPDATA%\Programs for one, each remembered in the entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
; The uninstaller finds its scope itself (UNINSTALL_SCOPE).
!define MULTIUSER_NOUNINSTALL
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define MUI_ICON "${PROGRAMS}\vantrel.ico"
!define MUI_UNICON "${PROGRAMS}\vantrel.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vantrel64.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${PROGRAMS}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "Copyright (c) ${PUBLISHER}, MIT licence"

; /AllUsers without administrator rights says so and ends with exit code 5;
; a silent run answers the message itself.
!macro ALLUSERS_NEEDS_ADMIN
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
    ${AndIf} $1 != "Power"
      MessageBox MB_OK|MB_ICONSTOP "Installing for all users needs administrator rights." /SD IDOK
      SetErrorLevel 5
      Quit
    ${EndIf}
  ${EndIf}
!macroend

; The uninstaller removes the installation it sits in, however it was
; started: its scope is the one whose entry has this folder as its
; InstallLocation. A switch naming the other scope is refused with exit
; code 2; with no such entry the switch decides, else the current user.
!macro UNINSTALL_SCOPE
  ;Folders are compared by their short names where they have them
  StrCpy $R9 $INSTDIR
  GetFullPathName /SHORT $R8 "$INSTDIR"
  ${If} $R8 != ""
    StrCpy $R9 $R8
  ${EndIf}
  StrCpy $R0 ""
  ReadRegStr $R1 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $R1 != ""
    GetFullPathName /SHORT $R8 "$R1"
    ${If} $R8 != ""
      StrCpy $R1 $R8
    ${EndIf}
    ${If} $R1 == $R9
      StrCpy $R0 "AllUsers"
    ${EndIf}
  ${EndIf}
  ReadRegStr $R1 HKCU "${UNINST_KEY}" "InstallLocation"
  ${If} $R1 != ""
  ${AndIf} $R0 == ""
    GetFullPathName /SHORT $R8 "$R1"
    ${If} $R8 != ""
      StrCpy $R1 $R8
    ${EndIf}
    ${If} $R1 == $R9
      StrCpy $R0 "CurrentUser"
    ${EndIf}
  ${EndIf}
  ${GetParameters} $R1
  ClearErrors
  ${GetOptions} $R1 "/AllUsers" $R3
  ${If} ${Errors}
    StrCpy $R4 ""
  ${Else}
    StrCpy $R4 "AllUsers"
  ${EndIf}
  ClearErrors
  ${GetOptions} $R1 "/CurrentUser" $R3
  ${If} ${Errors}
    StrCpy $R5 ""
  ${Else}
    StrCpy $R5 "CurrentUser"
  ${EndIf}
  ${If} $R0 == ""
    StrCpy $R0 "CurrentUser"
    ${If} $R4 != ""
    ${AndIf} $R5 == ""
      StrCpy $R0 "AllUsers"
    ${EndIf}
  ${EndIf}
  ${If} $R0 == "AllUsers"
    StrCpy $R2 $R5
    StrCpy $R3 "for all users"
  ${Else}
    StrCpy $R2 $R4
    StrCpy $R3 "for the current user"
  ${EndIf}
  ${If} $R2 != ""
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} in $INSTDIR is installed $R3: /$R2 names another installation. Nothing was removed." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${If} $R0 == "AllUsers"
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
    ${AndIf} $R1 != "Power"
      MessageBox MB_OK|MB_ICONSTOP "Removing ${PRODUCT} for all users needs administrator rights." /SD IDOK
      SetErrorLevel 5
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ALLUSERS_NEEDS_ADMIN
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro UNINSTALL_SCOPE
FunctionEnd

Section "Vantrel" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\vantrel64.exe"
  File "${PROGRAMS}\vantrelc64.exe"
  File "${PROGRAMS}\README.txt"
  File "${PROGRAMS}\LICENSE.txt"
  ; The built-in templates, where the programs look for templates of one's own.
  File "${PROGRAMS}\AddInTemplate.Reg"
  File "${PROGRAMS}\InventorAddinTemplate.nsi"
  File "${PROGRAMS}\InventorAddinNetTemplate.nsi"
  File "${PROGRAMS}\InventorAddinTemplate.addin"
  WriteUninstaller "$INSTDIR\${UNINST_EXE}"

  ; $SMPROGRAMS and SHCTX follow the choice of all users or one.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vantrel64.exe"

  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\vantrel64.exe,0"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" "$\"$INSTDIR\${UNINST_EXE}$\" /$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINST_EXE}$\" /$MultiUser.InstallMode /S"
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\vantrel64.exe"
  Delete "$INSTDIR\vantrelc64.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\AddInTemplate.Reg"
  Delete "$INSTDIR\InventorAddinTemplate.nsi"
  Delete "$INSTDIR\InventorAddinNetTemplate.nsi"
  Delete "$INSTDIR\InventorAddinTemplate.addin"
  Delete "$INSTDIR\${UNINST_EXE}"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINST_KEY}"
SectionEnd
