; The Windows installer. Per user by default (no administrator rights: the
; user's own program folder and HKCU); for all users when it runs elevated and
; the user chooses so, or with /ALLUSERS. Silent with NSIS's /S and with the
; update check's "/SP- /SILENT" (/SP- asks nothing here, so it is accepted and
; ignored). Settings in %APPDATA% and documents are never touched: an upgrade
; keeps them and the uninstaller leaves them.
;
; makensis -INPUTCHARSET UTF8 -DPELLOX_SETTINGS=settings.nsh Quorvane.nsi
; where the build writes settings.nsh (names, version, texts, file lists).

Unicode true
Target amd64-unicode
!include "${PELLOX_SETTINGS}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef SIGN
  ; Signed after NSIS writes them, so that the checksum covers the signature's room.
  !finalize '${SIGN} "%1"' = 0
  !uninstfinalize '${SIGN} "%1"' = 0
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "Uninstall.exe"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING

Var AllUsers
Var GivenFolder
Var ModeUser
Var ModeAll

Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString ModeTitle ${LANG_ENGLISH} "Choose Users"
LangString ModeTitle ${LANG_RUSSIAN} "Выбор пользователей"
LangString ModeText ${LANG_ENGLISH} "For whom should ${PRODUCT} be installed?"
LangString ModeText ${LANG_RUSSIAN} "Для кого установить ${PRODUCT}?"
LangString ModeCurrentUser ${LANG_ENGLISH} "Only for &me"
LangString ModeCurrentUser ${LANG_RUSSIAN} "Только для &меня"
LangString ModeAllUsers ${LANG_ENGLISH} "For &all users of this computer"
LangString ModeAllUsers ${LANG_RUSSIAN} "Для &всех пользователей компьютера"
LangString NeedsAdmin ${LANG_ENGLISH} "Installing or removing ${PRODUCT} for all users needs administrator rights. Run it as administrator."
LangString NeedsAdmin ${LANG_RUSSIAN} "Для установки или удаления ${PRODUCT} для всех пользователей нужны права администратора. Запустите его от имени администратора."
LangString ProgramRunning ${LANG_ENGLISH} "${PRODUCT} is running from $INSTDIR. Close it and try again."
LangString ProgramRunning ${LANG_RUSSIAN} "${PRODUCT} запущен из папки $INSTDIR. Закройте его и повторите попытку."
LangString DocTypeName ${LANG_ENGLISH} "${DOC_TYPE_NAME}"
LangString DocTypeName ${LANG_RUSSIAN} "${DOC_TYPE_NAME_RU}"
LangString Comment ${LANG_ENGLISH} "${COMMENT}"
LangString Comment ${LANG_RUSSIAN} "${COMMENT_RU}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

; The installer's and the uninstaller's shared functions, once for each.
!macro PelloxShared UN
  ; The shell folders and registry root of the mode.
  Function ${UN}SetMode
    ${If} $AllUsers == 1
      SetShellVarContext all
    ${Else}
      SetShellVarContext current
    ${EndIf}
  FunctionEnd

  ; Pushes 1 when the installer runs with administrator rights, else 0.
  Function ${UN}IsElevated
    Push $0
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
    Exch $0
  FunctionEnd

  ; A program of the installation that runs cannot be replaced or removed:
  ; wait for it to end (the update check closes the window after it starts
  ; the installer, and the user may still be asked to save), then ask.
  Function ${UN}WaitUntilFree
    Exch $0
    Push $1
    Push $2
    StrCpy $2 0
    ${DoWhile} ${FileExists} "$INSTDIR\$0"
      ClearErrors
      FileOpen $1 "$INSTDIR\$0" a
      ${IfNot} ${Errors}
        FileClose $1
        ${Break}
      ${EndIf}
      IntOp $2 $2 + 1
      ${If} $2 > 240
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY +3
        SetErrorLevel 32
        Quit
        StrCpy $2 0
      ${EndIf}
      Sleep 500
    ${Loop}
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro PelloxShared ""
!insertmacro PelloxShared "un."

!macro PelloxWaitUntilFree FILE
  Push "${FILE}"
  Call ${PELLOX_UN}WaitUntilFree
!macroend

; The installation folder of the mode: where it is installed already, else
; the default; /D= on the command line wins.
Function DefaultFolder
  ${If} $GivenFolder != ""
    Return
  ${EndIf}
  ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $INSTDIR != ""
    Return
  ${EndIf}
  ${If} $AllUsers == 1
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  StrCpy $GivenFolder $INSTDIR
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SILENT" $1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/VERYSILENT" $1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  StrCpy $AllUsers 0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    Call IsElevated
    Pop $1
    ${If} $1 != 1
      MessageBox MB_OK|MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  Call SetMode
  Call DefaultFolder
FunctionEnd

; Asked only when the installer runs elevated and no mode was given.
Function ModePage
  Call IsElevated
  Pop $0
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/ALLUSERS" $2
  ${If} $0 != 1
  ${OrIfNot} ${Errors}
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" "$(ModeText)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 10u 10u 90% 12u "$(ModeCurrentUser)"
  Pop $ModeUser
  ${NSD_CreateRadioButton} 10u 26u 90% 12u "$(ModeAllUsers)"
  Pop $ModeAll
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeAll
  ${Else}
    ${NSD_Check} $ModeUser
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call SetMode
  Call DefaultFolder
FunctionEnd

!define PELLOX_UN ""
Section
  !insertmacro PelloxForEachProgram PelloxWaitUntilFree
  ; What the installation before this one put down goes first, through its
  ; own uninstaller run in place, so that no file that this version no longer
  ; ships stays behind (nor keeps the folder after the uninstall).
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ${If} $AllUsers == 1
      ExecWait '"$INSTDIR\${UNINSTALLER}" /S /ALLUSERS _?=$INSTDIR'
    ${Else}
      ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
    ${EndIf}
  ${EndIf}
  SetOverwrite on
  !insertmacro PelloxInstallFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0 \
    SW_SHOWNORMAL "" "$(Comment)"

  ; The document type opens in the running window: the program hands a
  ; second start's file over to the first.
  WriteRegStr SHCTX "Software\Classes\${DOC_PROGID}" "" "$(DocTypeName)"
  WriteRegStr SHCTX "Software\Classes\${DOC_PROGID}" "FriendlyTypeName" "$(DocTypeName)"
  WriteRegStr SHCTX "Software\Classes\${DOC_PROGID}\DefaultIcon" "" "$INSTDIR\${MAIN_EXE},0"
  WriteRegStr SHCTX "Software\Classes\${DOC_PROGID}\shell\open\command" "" '"$INSTDIR\${MAIN_EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\${DOC_EXT}" "" "${DOC_PROGID}"
  WriteRegStr SHCTX "Software\Classes\${DOC_EXT}\OpenWithProgids" "${DOC_PROGID}" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ${If} $AllUsers == 1
    StrCpy $0 '"$INSTDIR\${UNINSTALLER}" /ALLUSERS'
  ${Else}
    StrCpy $0 '"$INSTDIR\${UNINSTALLER}"'
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Comments" "$(Comment)"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" "$0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" "$0 /S"
  !ifdef URL_INFO_ABOUT
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${URL_INFO_ABOUT}"
  !endif
  !ifdef HELP_LINK
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${HELP_LINK}"
  !endif
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd
!undef PELLOX_UN

Function un.onInit
  SetRegView 64
  StrCpy $AllUsers 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    Call un.IsElevated
    Pop $1
    ${If} $1 != 1
      MessageBox MB_OK|MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  Call un.SetMode
FunctionEnd

; Removes what the installer put down, file by file: the folder goes only
; when nothing else is left in it.
!define PELLOX_UN "un."
Section Uninstall
  !insertmacro PelloxForEachProgram PelloxWaitUntilFree
  !insertmacro PelloxRemoveFiles
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  DeleteRegKey SHCTX "Software\Classes\${DOC_PROGID}"
  DeleteRegValue SHCTX "Software\Classes\${DOC_EXT}\OpenWithProgids" "${DOC_PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${DOC_EXT}\OpenWithProgids"
  ReadRegStr $0 SHCTX "Software\Classes\${DOC_EXT}" ""
  ${If} $0 == "${DOC_PROGID}"
    DeleteRegValue SHCTX "Software\Classes\${DOC_EXT}" ""
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "Software\Classes\${DOC_EXT}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
!undef PELLOX_UN
