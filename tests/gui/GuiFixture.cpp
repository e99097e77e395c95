#include "GuiFixture.h"

#include <QAbstractButton>
#include <QLabel>

#include <cstdlib>
#include <filesystem>

#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uAppUtils.h"

TGuiFixture::TGuiFixture() {
  std::filesystem::create_directories(m_oReaders.File("config"));
  // A reader that never answers keeps the port list from being empty on a
  // machine without serial ports, so that a search behaves the same everywhere.
  readersim::TReaderSimOptions idle = Fast();
  idle.m_fSilent = true;
  idle.m_sLink = Path("idle");
  m_pIdle = std::make_unique<readersim::TReaderSim>(idle);
  m_pIdle->Start();
  SetPorts({});
  g_oAppConfig = std::make_unique<TAppConfig>();
  g_oAppConfig->SetFileName(GetAppDataDir(false) + "/Pellox.xml");
  SetDialogScript({});
}

TGuiFixture::~TGuiFixture() {
  m_pWin.reset();
  m_oReaders.Stop();
  m_pIdle.reset();
  g_oAppConfig.reset();
  ClearDialogScript();
}

readersim::TReaderSimOptions TGuiFixture::Fast() {
  readersim::TReaderSimOptions o;
  o.m_fPacing = false;
  return o;
}

readersim::TReaderSimOptions TGuiFixture::Lanyx() {
  readersim::TReaderSimOptions o = Fast();
  o.m_nInfo = INFO_LANYX_K1;
  return o;
}

readersim::TReaderSim& TGuiFixture::StartSim(const std::string& AName, readersim::TReaderSimOptions AOptions) {
  AOptions.m_sLink.clear();
  return m_oReaders.Start(std::move(AOptions), AName);
}

void TGuiFixture::SetPorts(const std::vector<std::string>& ANames) {
  std::string value = Path("idle");
  for (const std::string& n : ANames) value += ":" + Path(n);
  setenv("PELLOX_EXTRA_PORTS", value.c_str(), 1);  // m_oPorts puts the old value back
}

std::string TGuiFixture::SettingsFile() const { return g_oAppConfig->FileName(); }

TfmMain& TGuiFixture::NewWindow(const std::string& AStartDoc) {
  CloseWindow();
  m_pWin = std::make_unique<TfmMain>();
  m_pWin->SetStartDoc(AStartDoc);
  // No real file dialog ever blocks a test: unless a test answers, they cancel.
  m_pWin->SetOpenDialog([](QWidget*, const std::string&) { return std::string(); });
  m_pWin->SetSaveDialog([](QWidget*, const std::string&) { return std::string(); });
  m_pWin->show();
  if (!QTest::qWaitFor([&] { return m_pWin->CurrDoc().Opened(); }, 10000)) qFatal("no start document");
  return *m_pWin;
}

void TGuiFixture::CloseWindow() {
  if (!m_pWin) return;
  m_pWin->CurrDoc().SetModifyed(false);
  m_pWin->close();
  m_pWin.reset();
}

void TGuiFixture::Trigger(const char* AAction) { Action(AAction)->trigger(); }

void TGuiFixture::Click(const char* AButton) { Find<QAbstractButton>(AButton)->click(); }

QMenu* TGuiFixture::OpenMenu(const char* AMenu) {
  QMenu* menu = Find<QMenu>(AMenu);
  emit menu->aboutToShow();
  return menu;
}

std::vector<std::string> TGuiFixture::MenuTexts(const char* AMenu) {
  std::vector<std::string> texts;
  for (QAction* a : Find<QMenu>(AMenu)->actions())
    if (a->isVisible()) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return texts;
}

QAction* TGuiFixture::MenuItem(const char* AMenu, const std::string& AText) {
  for (QAction* a : Find<QMenu>(AMenu)->actions())
    if (a->text().toStdString() == AText) return a;
  return nullptr;
}

void TGuiFixture::SetRecord(const std::function<void(TADBaseIntf&)>& AChange) {
  TAppDoc& doc = m_pWin->CurrDoc();
  doc.BeginUpdate();
  AChange(Record());
  doc.SetRdIntfChanged();
  doc.EndUpdate();
  doc.SetModifyed(false);
}

TADBaseIntf& TGuiFixture::Record() {
  TADBaseIntf* intf = m_pWin->CurrDoc().RdIntf();
  if (!intf) qFatal("the document has no record");
  return *intf;
}

std::string TGuiFixture::Status() { return Find<QLabel>("labStatus")->text().toStdString(); }

std::string TGuiFixture::StateText() { return Find<QLabel>("labRdState")->text().toStdString(); }

std::vector<std::string> ShownTexts() {
  std::vector<std::string> texts;
  for (const TShownDialog& d : ShownDialogs()) texts.push_back(d.m_sText);
  return texts;
}
