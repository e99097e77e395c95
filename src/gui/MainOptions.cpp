// The main window's Options menu, its language menu with the debug log, the
// update check and the help: each item's handler and the settings it keeps.

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <filesystem>

#include "DlgAbout.h"
#include "DlgHelp.h"
#include "DlgProgress.h"
#include "Main.h"
#include "MainLogic.h"
#include "osFolders.h"
#include "osLocale.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uAppUtilsGui.h"
#include "uFormAccess.h"
#include "uFormUtils.h"
#include "uIniLanguage.h"
#include "uPortLibrary.h"
#include "uReaderSession.h"
#include "uUtils.h"
#include "ui_Main.h"

namespace {

constexpr const char* LANG_INTERNAL = "<internal>";
constexpr uint32_t LANG_ID_MASK = 0xFFFF;  // the language id within the locale id

// Qt's own texts (the file dialogs, the context menus of the edit fields) in
// the interface language, as far as the system has them (qt6-translations-l10n).
void InstallQtTranslations(std::unique_ptr<QTranslator>& VTranslator, int32_t ALangId) {
  if (VTranslator) QCoreApplication::removeTranslator(VTranslator.get());
  VTranslator.reset();
  const std::string locale = ALangId != 0 ? OsLocaleFromLangId(static_cast<uint16_t>(ALangId & LANG_ID_MASK)) : "";
  if (locale.empty()) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(Q(locale)), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(translator.get());
  VTranslator = std::move(translator);
}

// The executable's file title, which begins the language files' names.
std::string ExeTitle() { return ExtractFileTitle(QCoreApplication::applicationFilePath().toStdString()); }

// The system's language, for the automatic choice.
int SystemLangId() { return static_cast<int>(OsUserDefaultLangId() & LANG_ID_MASK); }

}  // namespace

// ---------------------------------------------------------------------------
// options and language

void TfmMain::actOneCopyExecute() {
  FOneCopy = !FOneCopy;
  g_oAppConfig->SetSingleInstance(FOneCopy);
}

void TfmMain::actTwoStopBitsExecute() {
  m_oSession.SetTwoStopBits(!m_oSession.TwoStopBits());
  g_oAppConfig->SetTwoStopBits(m_oSession.TwoStopBits());
}

void TfmMain::actVerifyWriteExecute() {
  m_fVerifyWrite = !m_fVerifyWrite;
  g_oAppConfig->SetVerifyWrite(m_fVerifyWrite);
}

void TfmMain::actSaveDesktopExecute() {
  FSaveDesktop = !FSaveDesktop;
  if (FSaveDesktop) {
    FSaveFilePath = m_pCurrDoc->FileName();
    g_oAppConfig->SetSaveDesktop(true, FSaveFilePath);
  } else {
    g_oAppConfig->SetSaveDesktopActive(false);
  }
}

void TfmMain::actDebugLogExecute() {
  m_fDebugLog = !m_fDebugLog;
  UpdateDebugLog();
  g_oAppConfig->SetDebugLog(m_fDebugLog);
}

void TfmMain::UpdateDebugLog() {
  m_sDebugLogError = SetPortLibraryLog(m_fDebugLog ? PrepareDebugLog(g_oAppConfig->FileName()) : std::string());
  if (!m_sDebugLogError.empty()) SetStatus(m_sDebugLogError);
}

void TfmMain::UpdateLogCaption() {
  const std::string text = ui->actDebugLog->text().toStdString();
  const std::string caption = DebugLogCaption(text, DebugLogPath(g_oAppConfig->FileName()), osHomeDir());
  if (caption != text) ui->actDebugLog->setText(Q(caption));
}

std::string TfmMain::LanguageFolder() const { return ProgramDataPath("Languages"); }

void TfmMain::UpdateLangList() {
  GetLanguageList(LanguageFolder(), ExeTitle() + "-", g_aLangs);
  m_fInitLangMenu = false;
}

void TfmMain::UpdateLangMenu() {
  m_fInitLangMenu = true;
  QList<QAction*> items = ui->miLanguage->actions();
  for (qsizetype i = items.size() - 1; i >= 1; --i) delete items[i];
  for (size_t i = 0; i < g_aLangs.size(); ++i)
    AddRadioItem(ui->miLanguage, m_pLangGroup, nullptr, g_aLangs[i].m_sTitle, static_cast<int>(i) + 1,
                 [this, tag = static_cast<int>(i) + 1] { miLangItemClick(tag); });
}

void TfmMain::miLanguageClick() {
  if (!m_fInitLangMenu) UpdateLangMenu();
  int current = 0;
  if (!g_oLanguage->FileName().empty()) current = FindLangByFile(g_aLangs, m_sLanguage) + 1;
  for (QAction* item : ui->miLanguage->actions()) item->setChecked(item->data().toInt() == current);
  int index = FindLangById(g_aLangs, SystemLangId());
  std::string caption = LoadResString(rsAuto);
  if (index != -1) caption += " (" + g_aLangs[index].m_sTitle + ")";
  ui->miLanguageAuto->setText(DataCaption(caption));
}

void TfmMain::miLanguageAutoClick() { miLangItemClick(0); }

void TfmMain::miLangItemClick(int ATag) {
  if (m_nCtrlUpdate > 0) return;
  std::string choice;
  if (ATag != 0) {
    PELLOX_ASSERT(ATag >= 1 && static_cast<size_t>(ATag) <= g_aLangs.size());
    choice = g_aLangs[ATag - 1].m_sFileName;
  }
  SetLanguage(choice);
  g_oAppConfig->SetLanguage(choice);
}

void TfmMain::SetLanguage(const std::string& AChoice) {
  // Declared in this order, the counter drops before the window repaints.
  TPaintPause pause(this);
  TCounterRaise raise(m_nCtrlUpdate);
  g_oLanguage->SetLoaded(false);
  if (AChoice != LANG_INTERNAL) {
    int index = AChoice.empty() ? FindLangById(g_aLangs, SystemLangId()) : FindLangByFile(g_aLangs, AChoice);
    if (index != -1) {
      g_oLanguage->SetFileName(ExpandRelativePath(g_aLangs[index].m_sFileName, LanguageFolder()));
      g_oLanguage->SetLoaded(true);
      if (g_oLanguage->Loaded()) g_oLanguage->Translate();
    }
  }
  InstallQtTranslations(m_pQtTranslator, g_oLanguage->Loaded() ? g_oLanguage->LangId() : 0);
  m_sLanguage = AChoice;
  UpdateCtrls();
  if (m_oStatusText) ui->labStatus->setText(Q(m_oStatusText()));
  NameAllForms();
  for (QWidget* form : QApplication::topLevelWidgets()) LayOutAgain(form);
}

// ---------------------------------------------------------------------------
// update check

void TfmMain::actCheckUpdatesExecute() { DoCheckUpdates(); }

void TfmMain::DoCheckUpdates() {
  // A build without the maker's address has nothing to check: that is no failure.
  if (m_oUpdateSettings.m_sManifestUrl.empty()) {
    MessageDlg(this, LoadResString(rsUpdateNoAddress), mtInformation, mbOK);
    return;
  }
  try {
    TAppUpdateInfo info;
    bool found = false;
    {
      TfmProgress progress(this);
      found = ModuleCheckUpdate(info, m_oUpdateSettings, progress.Progress());
    }
    if (!found) {
      MessageDlg(this, LoadResString(rsNoUpdates), mtInformation, mbOK);
      return;
    }
    const std::string version = VersionText(info.m_nVersion);
    // Without the maker's key nothing downloaded can be proven; the user may fetch it by hand.
    if (m_oUpdateSettings.m_sPublicKey.empty()) {
      if (MessageDlg(this, FormatStr(LoadResString(rsUpdateOpenPage), version), mtConfirmation, mbOK | mbCancel) ==
          mrOk)
        ModuleOpenUpdatePage(info.m_sFileUrl, m_oUpdateSettings);
      return;
    }
    if (MessageDlg(this, FormatStr(LoadResString(rsUpdateAvailable), version), mtConfirmation, mbOK | mbCancel) != mrOk)
      return;
    bool started = false;
    {
      TfmProgress progress(this);
      started = ModuleInstallUpdate(info.m_sFileUrl, info.m_nVersion, m_oUpdateSettings, progress.Progress());
    }
    if (!started) throw Exception(FormatStr(LoadResString(rsPackageNoInstaller), m_oUpdateSettings.m_sInstallerExt));
    close();
  } catch (const EAbort&) {
    // Cancelled in the progress window: nothing was kept or started.
  }
}

// ---------------------------------------------------------------------------
// help

void TfmMain::actHelpContentsExecute() { DoHelpContents(); }

void TfmMain::actHelpAboutExecute() { DoAbout(); }

void TfmMain::DoHelpContents() {
  // Whatever the name holds (a link loop, a folder it may not enter), the answer is the one message.
  std::error_code ec;
  if (HtmlHelpAvailable() && std::filesystem::exists(HelpFileName(), ec) && ShowHelpFile(this)) return;
  MessageDlg(this, LoadResString(rsUnableRunHelp), mtError, mbOK);
}

void TfmMain::DoAbout() {
  if (fmAbout) fmAbout->exec();
}
