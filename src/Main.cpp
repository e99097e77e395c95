#include "Main.h"

#include <algorithm>
#include <filesystem>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QScreen>

#include "LanyxK1.h"
#include "MainLogic.h"
#include "Vandrel.h"
#include "osAtomicFile.h"
#include "osFolders.h"
#include "osLocale.h"
#include "osMessages.h"
#include "qtDialogs.h"
#include "qtLangBridge.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uErrors.h"
#include "uIniLanguage.h"
#include "uUtils.h"
#include "ui_Main.h"

namespace {

constexpr const char* DOC_DEF_EXT = ".rcf";
constexpr const char* LANG_INTERNAL = "<internal>";
constexpr uint32_t WM_APP_START = OS_WM_USER;
constexpr uint32_t WM_DEV_NOTIFY = VDL_WM_DEVICE_CHANGE;

// Window messages posted through the receiver arrive as this event.
class TWindowMessageEvent : public QEvent {
public:
  static QEvent::Type Kind() {
    static const QEvent::Type s_nType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_nType;
  }
  explicit TWindowMessageEvent(uint32_t AMsg) : QEvent(Kind()), m_nMsg(AMsg) {}
  uint32_t m_nMsg;
};

// The wait cursor while a reader exchange blocks the window.
class TWaitCursor {
public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Raises a counter for the duration of a scope.
class TCounterRaise {
public:
  explicit TCounterRaise(int& ACounter) : m_nCounter(ACounter) { ++m_nCounter; }
  ~TCounterRaise() { --m_nCounter; }
  TCounterRaise(const TCounterRaise&) = delete;
  TCounterRaise& operator=(const TCounterRaise&) = delete;

private:
  int& m_nCounter;
};

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// "&" in a caption that is data (a port name, a language title) is no access key.
QString DataCaption(const std::string& AText) { return Q(AText).replace('&', QStringLiteral("&&")); }

std::string BoolText(bool AValue) { return AValue ? "True" : "False"; }

// The executable's folder and file title, for the language files.
std::string ExeDir() { return QCoreApplication::applicationDirPath().toStdString(); }
std::string ExeTitle() { return ExtractFileTitle(QCoreApplication::applicationFilePath().toStdString()); }

std::string StandardDocDialog(QWidget* AParent, const std::string& AFilter, bool ASave) {
  QFileDialog dlg(AParent);
  dlg.setNameFilters(Q(FileFilterToQt(AFilter)).split(QStringLiteral(";;")));
  if (ASave) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The window asks itself, once the default extension is on the name.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
  }
  dlg.setFileMode(QFileDialog::AnyFile);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

// The port library's debug log: Pellox.log beside the settings file.
std::string DebugLogPath() {
  std::filesystem::path log(g_oAppConfig->FileName());
  log.replace_extension(".log");
  return log.string();
}

// The USB serial adapters of the readers: FTDI's FT232R and the maker's two
// adapters under the same vendor.
const TVdlUsbId kReaderUsbIds[] = {{0x0403, 0x6001}, {0x0403, 0x6015}, {0x0403, 0x6010}, {0, 0}};

}  // namespace

// ---------------------------------------------------------------------------
// creation and shutdown

TfmMain::TfmMain(QWidget* AParent) : QMainWindow(AParent), ui(std::make_unique<Ui::TfmMain>()) {
  ui->setupUi(this);
  ui->N7->setSeparator(true);
  // Hiding the UID pages must not make the fixed-size window jump.
  QSizePolicy policy = ui->pcOutFormat->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  ui->pcOutFormat->setSizePolicy(policy);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Room for the whole key and for the two supported card types, whatever the font and scale.
  ui->edtKey->setMinimumWidth(ui->edtKey->fontMetrics().horizontalAdvance(QStringLiteral("DD.DD.DD.DD.DD.DD")) + 16);
  ui->lbInCards->setFixedHeight(ui->lbInCards->sizeHintForRow(0) * 2 + 2 * ui->lbInCards->frameWidth() + 4);

  auto* portGroup = new QActionGroup(this);
  portGroup->addAction(ui->miPortNone);
  portGroup->addAction(ui->miPortAuto);
  m_pPortGroup = portGroup;
  auto* langGroup = new QActionGroup(this);
  langGroup->addAction(ui->miLanguageAuto);
  langGroup->addAction(ui->miLangEnglish);
  langGroup->addAction(ui->miLangRussian);
  m_pLangGroup = langGroup;
  ui->miLanguageAuto->setData(0);

  ConnectHandlers();
  FormCreate();
}

TfmMain::~TfmMain() { FormDestroy(); }

void TfmMain::FormCreate() {
  g_oLanguage = new TIniLanguage();
  g_oLanguage->TranslateComponents().Add(QtLangForm(this));
  UpdateLangList();

  m_oPorts.clear();
  m_pCurrDoc = std::make_unique<TAppDoc>();
  m_pCurrDoc->SetOnChange([this](TAppDoc&) { DocChange(); });
  m_hVdlNf = 0;
  m_nCtrlRdModel = rd_Undef;
  m_nCtrlUpdate = 0;
  InitRdModelList();

  PELLOX_ASSERT(g_oAppConfig != nullptr);
  UpdateLogCaption();
  bool started = false;
  WithUpdate(*g_oAppConfig, [&] {
    FSaveDesktop = g_oAppConfig->GetSaveDesktop(&FSaveFilePath);
    TRect pos = g_oAppConfig->MainWndPos();  // left, top, width, height
    m_fPlaced = pos.Left != -1 || pos.Top != -1;
    if (m_fPlaced) move(pos.Left, pos.Top);
    std::string language = g_oAppConfig->Language();
    FOneCopy = g_oAppConfig->SingleInstance();
    FTwoStopBits = g_oAppConfig->TwoStopBits();
    // A broken language file must not keep the window from starting.
    Guard([&] { SetLanguage(language); });
    started = StartPortLibrary();
    if (!started) return;
    VDL_SetLog(0, nullptr, 0);
    m_fDebugLog = g_oAppConfig->DebugLog();
    UpdateDebugLog();
  });
  if (!started) {
    m_fInitFailed = true;
    return;
  }

  TVdlDeviceRec device{};
  device.m_pUsbIds = kReaderUsbIds;
  device.m_nType = 5;
  device.m_nBaudRate = 9600;
  device.m_nFrame = 13;
  VDL_RegSerialDevice(&device);

  // The port library calls the receiver from its own thread; the message is
  // handed to the window thread as a posted event.
  m_hReceiver = OsRegisterReceiver(
      [this](uint32_t AMsg, uintptr_t, intptr_t) { QCoreApplication::postEvent(this, new TWindowMessageEvent(AMsg)); });
  TVdlNotifyRec notify{};
  notify.m_nType = 0x1001;
  notify.m_hWnd = m_hReceiver;
  notify.m_nMessage = WM_DEV_NOTIFY;
  notify.m_nFlags = 1;
  VDL_DD_SetNotification(&m_hVdlNf, &notify);

  Guard([&] { UpdatePorts(); });
  SetStatus(std::string());
  if (!m_fPlaced) {
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - frameGeometry().center() + pos());
  }
  OsPostMessage(m_hReceiver, WM_APP_START, 0, 0);
}

bool TfmMain::StartPortLibrary() {
  int32_t result = 0;
  const bool started = ::StartPortLibrary(result);
  m_fVdlStarted = result >= 0;
  if (!started) MessageDlg(this, FormatStr(LoadResString(rsVandrelInitError), result), mtError, mbOK);
  return started;
}

bool TfmMain::event(QEvent* AEvent) {
  if (AEvent->type() == TWindowMessageEvent::Kind()) {
    const uint32_t msg = static_cast<TWindowMessageEvent*>(AEvent)->m_nMsg;
    if (msg == WM_APP_START) WMAppStart();
    if (msg == WM_DEV_NOTIFY) Guard([&] { WMDevNotify(); });
    return true;
  }
  return QMainWindow::event(AEvent);
}

void TfmMain::WMAppStart() {
  if (FSaveDesktop && !FSaveFilePath.empty()) {
    try {
      DoOpenDoc(FSaveFilePath);
      return;
    } catch (const std::exception& e) {
      ShowException(e);
    }
    // Only a document that could not be read gives way to a new one; a failed
    // port search keeps the document that was opened.
    if (m_pCurrDoc->Opened()) return;
  }
  Guard([&] { DoNewDoc(); });
}

void TfmMain::WMCopyData(uintptr_t ADwData, uint32_t ACbData, const char16_t* ABlock) {
  PELLOX_ASSERT(ABlock != nullptr);
  if (ADwData != 1 || ACbData < 522) return;
  ShowAppForm();
  qsizetype len = 0;
  while (len < 261 && ABlock[len] != 0) ++len;
  std::string path = QString::fromUtf16(ABlock, len).toStdString();
  if (!path.empty()) Guard([&] { DoOpenDoc(path); });
}

void TfmMain::ShowAppForm() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TfmMain::closeEvent(QCloseEvent* AEvent) {
  bool canClose = false;
  Guard([&] { canClose = FormCloseQuery(); });
  if (!canClose) {
    AEvent->ignore();
    return;
  }
  FormClose();
  AEvent->accept();
}

bool TfmMain::FormCloseQuery() {
  if (FSaveDesktop) {
    const std::string& path = m_pCurrDoc->FileName();
    if (path != FSaveFilePath) {
      // Settings that cannot be written must not keep the window open.
      Guard([&] { g_oAppConfig->SetSaveDesktop(true, path); });
      FSaveFilePath = path;
    }
  }
  return DoCloseDoc(true);
}

void TfmMain::FormClose() {
  try {
    WithUpdate(*g_oAppConfig, [&] {
      QRect frame = frameGeometry();
      TRect pos{frame.left(), frame.top(), frame.width(), frame.height()};
      if (!(pos == g_oAppConfig->MainWndPos())) g_oAppConfig->SetMainWndPos(pos);
    });
  } catch (const std::exception&) {
    // The window closes whether or not its position could be kept.
  }
}

void TfmMain::FormDestroy() {
  if (m_pCurrDoc) m_pCurrDoc->SetOnChange(nullptr);
  if (m_hReceiver != 0) OsUnregisterReceiver(m_hReceiver);
  m_hReceiver = 0;
  if (m_fVdlStarted) {
    CloseReaderPort();
    if (m_hVdlNf != 0) VDL_CloseHandle(m_hVdlNf);
    m_hVdlNf = 0;
    VDL_Finalyze();
    m_fVdlStarted = false;
  }
  m_oPorts.clear();
  TIniLanguage* language = g_oLanguage;
  g_oLanguage = nullptr;
  delete language;
}

void TfmMain::ShowException(const std::exception& AError) { MessageDlg(this, ExceptionText(AError), mtError, mbOK); }

// Every handler of the window runs through here: any exception ends the
// handler and is shown (an exception of the general class, and also a failed
// allocation or a broken assertion), so that none leaves the event loop; the
// action states follow the command.
template <typename F>
void TfmMain::Guard(F&& AHandler) {
  try {
    AHandler();
  } catch (const std::exception& e) {
    ShowException(e);
  }
  RunActionUpdates();
}

void TfmMain::SetStatus(const std::string& AText) { ui->labStatus->setText(Q(AText)); }

void TfmMain::ConnectHandlers() {
  auto on = [this](QAction* AAction, void (TfmMain::*AHandler)()) {
    connect(AAction, &QAction::triggered, this, [this, AHandler] { Guard([&] { (this->*AHandler)(); }); });
  };
  on(ui->actFileNew, &TfmMain::actFileNewExecute);
  on(ui->actFileOpen, &TfmMain::actFileOpenExecute);
  on(ui->actFileSave, &TfmMain::actFileSaveExecute);
  on(ui->actFileSaveAs, &TfmMain::actFileSaveAsExecute);
  on(ui->actFileExit, &TfmMain::actFileExitExecute);
  on(ui->actRdReadConfig, &TfmMain::btnReadClick);
  on(ui->actRdWriteConfig, &TfmMain::DoWrite);
  on(ui->actRdResetConfig, &TfmMain::DoResetConfig);
  on(ui->miPortNone, &TfmMain::miPortNoneClick);
  on(ui->miPortAuto, &TfmMain::miPortAutoClick);
  on(ui->actOneCopy, &TfmMain::actOneCopyExecute);
  on(ui->actTwoStopBits, &TfmMain::actTwoStopBitsExecute);
  on(ui->actSaveDesktop, &TfmMain::actSaveDesktopExecute);
  on(ui->actDebugLog, &TfmMain::actDebugLogExecute);
  // Whatever text a language gives the log's caption, it names where the log lies.
  connect(ui->actDebugLog, &QAction::changed, this, &TfmMain::UpdateLogCaption);
  on(ui->miLanguageAuto, &TfmMain::miLanguageAutoClick);

  auto click = [this](QPushButton* AButton, void (TfmMain::*AHandler)()) {
    connect(AButton, &QPushButton::clicked, this, [this, AHandler] { Guard([&] { (this->*AHandler)(); }); });
  };
  click(ui->btnRead, &TfmMain::btnReadClick);
  click(ui->btnWrite, &TfmMain::DoWrite);
  click(ui->btnReadState, &TfmMain::btnReadStateClick);
  click(ui->btnSetKey, &TfmMain::btnSetKeyClick);
  click(ui->btnCodeReset, &TfmMain::btnCodeResetClick);

  // Editor change handlers: each does nothing while the controls are being refreshed.
  auto edit = [this](auto&& AWork) {
    return [this, AWork](auto... AArgs) {
      if (m_nCtrlUpdate > 0) return;
      Guard([&] { AWork(AArgs...); });
    };
  };
  connect(ui->cbRdModel, &QComboBox::currentIndexChanged, this, edit([this](int) { cbRdModelChange(); }));
  connect(ui->cbWorkMode, &QComboBox::currentIndexChanged, this, edit([this](int) { cbWorkModeChange(); }));
  connect(ui->chkNoParity, &QCheckBox::toggled, this, edit([this](bool) { chkNoParityClick(); }));
  connect(ui->chkOutFormat, &QCheckBox::toggled, this, edit([this](bool) { chkOutFormatClick(); }));
  connect(ui->edtKey, &QLineEdit::textChanged, this, edit([this](const QString&) { edtKeyChange(); }));
  connect(ui->edtBlockN, &QSpinBox::valueChanged, this, edit([this](int) { edtBlockNChange(); }));
  connect(ui->edt1kOffs, &QSpinBox::valueChanged, this, edit([this](int AValue) { SetUid1KOffs(AValue); }));
  connect(ui->edtULOffs, &QSpinBox::valueChanged, this, edit([this](int AValue) { SetUidULOffs(AValue); }));

  struct TFlagBox {
    QCheckBox* m_pBox;
    uint32_t m_nMask;
    bool m_fUidUL;
  };
  const TFlagBox flags[] = {
      {ui->chkWG, 0x01, false},         {ui->chk1kTeil, 0x01, false},     {ui->chkUid4ChangeOrder, 0x02, false},
      {ui->chk1kCS, 0x08, false},       {ui->chk1kDS, 0x80, false},       {ui->chkULTeil, 0x01, true},
      {ui->chkULReverseLo, 0x02, true}, {ui->chkULReverseHi, 0x04, true}, {ui->chkULCS, 0x08, true},
      {ui->chkULDS, 0x80, true},
  };
  for (const TFlagBox& f : flags) {
    connect(f.m_pBox, &QCheckBox::toggled, this, edit([this, f](bool AOn) {
              if (f.m_fUidUL)
                SetUidULFlag(f.m_nMask, AOn);
              else
                SetUid1KFlag(f.m_nMask, AOn);
            }));
  }

  // Action states are brought up to date before a menu opens and after every command.
  for (QMenu* menu : {ui->miFile, ui->miReader, ui->miOptions, ui->miView})
    connect(menu, &QMenu::aboutToShow, this, &TfmMain::RunActionUpdates);
  connect(ui->miPort, &QMenu::aboutToShow, this, [this] { Guard([&] { miPortClick(); }); });
  connect(ui->miLanguage, &QMenu::aboutToShow, this, [this] { Guard([&] { miLanguageClick(); }); });
}

void TfmMain::RunActionUpdates() {
  // actRdReadConfigUpdate, actRdWriteConfigUpdate, actRdResetConfigUpdate
  bool opened = m_pCurrDoc && m_pCurrDoc->Opened();
  ui->actRdReadConfig->setEnabled(opened);
  ui->actRdWriteConfig->setEnabled(opened);
  ui->actRdResetConfig->setEnabled(opened);
  // actOneCopyUpdate, actTwoStopBitsUpdate, actSaveDesktopUpdate, actDebugLogUpdate
  ui->actOneCopy->setChecked(FOneCopy);
  ui->actTwoStopBits->setChecked(FTwoStopBits);
  ui->actSaveDesktop->setChecked(FSaveDesktop);
  ui->actDebugLog->setChecked(m_fDebugLog);
}

void TfmMain::SetOpenDialog(TDocPathDialog ADialog) { m_oOpenDialog = std::move(ADialog); }
void TfmMain::SetSaveDialog(TDocPathDialog ADialog) { m_oSaveDialog = std::move(ADialog); }

// ---------------------------------------------------------------------------
// editor

void TfmMain::InitRdModelList() {
  {
    TCounterRaise raise(m_nCtrlUpdate);
    ui->cbRdModel->clear();
    for (TRdModel model : {rd_LanyxK1, rd_Parvel2K, rd_Parvel3K}) ui->cbRdModel->addItem(Q(RdModelNames[model]));
    ui->cbRdModel->setCurrentIndex(RdModelToIndex(m_pCurrDoc->RdModel()));
  }
}

void TfmMain::DocChange() {
  UpdateTitle();
  SetCtrlRdModel(m_pCurrDoc->RdModel());
  ShowRdState();
  ui->pcOutFormat->setVisible(m_pCurrDoc->ChangeFormat());
  UpdateCtrls();
  bool old = IsOldVersion();
  ui->chk1kTeil->setVisible(old);
  ui->chkWG->setVisible(!old);
  ui->chkUid4ChangeOrder->setVisible(!old);
  RunActionUpdates();
}

void TfmMain::UpdateCtrls() {
  TCounterRaise raise(m_nCtrlUpdate);
  ShowRdState();
  int mode = 0;
  bool noParity = false;
  uint32_t uid1K = 0, uidUL = 0;
  GetOutFormat(mode, noParity, uid1K, uidUL);
  bool old = IsOldVersion();
  ui->cbWorkMode->setCurrentIndex(WorkModeToIndex(mode));
  ui->chkNoParity->setChecked(noParity);
  ui->chkWG->setChecked(!old && (uid1K & 0x01));
  ui->chkOutFormat->setChecked(m_pCurrDoc->ChangeFormat());
  ui->pcOutFormat->setVisible(m_pCurrDoc->ChangeFormat());
  ui->chk1kTeil->setChecked(old && (uid1K & 0x01));
  ui->chkUid4ChangeOrder->setChecked(!old && (uid1K & 0x02));
  ui->chk1kCS->setChecked(uid1K & 0x08);
  ui->chk1kDS->setChecked(uid1K & 0x80);
  ui->edt1kOffs->setValue(UidOffs(uid1K));
  ui->chkULTeil->setChecked(uidUL & 0x01);
  ui->chkULReverseLo->setChecked(uidUL & 0x02);
  ui->chkULReverseHi->setChecked(uidUL & 0x04);
  ui->chkULCS->setChecked(uidUL & 0x08);
  ui->chkULDS->setChecked(uidUL & 0x80);
  ui->edtULOffs->setValue(UidOffs(uidUL));
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  ui->edtBlockN->setValue(block);
  ui->edtKey->setText(Q(KeyToHex(key)));
}

void TfmMain::SetCtrlRdModel(TRdModel AModel) {
  if (AModel == m_nCtrlRdModel) return;
  {
    TCounterRaise raise(m_nCtrlUpdate);
    bool enabled = AModel != rd_Undef;
    QWidget* const modelCtrls[] = {
        ui->lbInCards,    ui->pcReader,     ui->cbWorkMode,     ui->chkNoParity,    ui->labRdStateCap, ui->labRdState,
        ui->grRdBeep,     ui->tracVolume,   ui->grRdExtCon,     ui->chkRdExtCon,    ui->rgExtConOpt,   ui->chkWG,
        ui->chkOutFormat, ui->pcOutFormat,  ui->chk1kTeil,      ui->chk1kCS,        ui->lab1kOffs,     ui->edt1kOffs,
        ui->chk1kDS,      ui->chkULTeil,    ui->chkULReverseLo, ui->chkULReverseHi, ui->chkULCS,       ui->labULOffs,
        ui->edtULOffs,    ui->btnReadState, ui->btnSetKey,      ui->chkULDS,        ui->btnRead,       ui->btnWrite,
    };
    for (QWidget* w : modelCtrls) w->setEnabled(enabled);
    if (m_nCtrlRdModel != rd_Undef && AModel == rd_Undef) {
      ui->lbInCards->clear();
      ui->cbWorkMode->setCurrentIndex(-1);
    }
    if (enabled) {
      ui->lbInCards->clear();
      ui->lbInCards->addItems({QStringLiteral("Mifare 1K"), QStringLiteral("Mifare Ultralight")});
      // The LED and beep settings are not supported by any reader yet.
      QWidget* const ledCtrls[] = {ui->grRdBeep, ui->tracVolume, ui->grRdExtCon, ui->chkRdExtCon, ui->rgExtConOpt};
      for (QWidget* w : ledCtrls) w->setEnabled(false);
    }
    ui->cbRdModel->setCurrentIndex(RdModelToIndex(AModel));
  }
  m_nCtrlRdModel = AModel;
}

void TfmMain::GetOutFormat(int& VMode, bool& VNoParity, uint32_t& VUid1K, uint32_t& VUidUL) const {
  const TOutFormat f = ::GetOutFormat(*m_pCurrDoc);
  VMode = f.m_nMode;
  VNoParity = f.m_fNoParity;
  VUid1K = f.m_nUid1K;
  VUidUL = f.m_nUidUL;
}

void TfmMain::SetOutFormat(int AMode, bool ANoParity, uint32_t AUid1K, uint32_t AUidUL) {
  ::SetOutFormat(*m_pCurrDoc, {AMode, ANoParity, AUid1K, AUidUL});
}

void TfmMain::GetRdKey(TMifKey& VKey, int& VBlock) const { ::GetRdKey(*m_pCurrDoc, VKey, VBlock); }

void TfmMain::SetRdKey(const TMifKey& AKey, int ABlock) { ::SetRdKey(*m_pCurrDoc, AKey, ABlock); }

bool TfmMain::IsOldVersion() const { return ::IsOldVersion(*m_pCurrDoc); }

int TfmMain::GetRdState() const { return ::GetRdState(*m_pCurrDoc); }

void TfmMain::SetRdState(int AState) { ::SetRdState(*m_pCurrDoc, AState); }

void TfmMain::ShowRdState() { ui->labRdState->setText(Q(RdStateText(GetRdState()))); }

void TfmMain::SetOldVersion(TRdModel AReaderModel, bool AOldFirmware) {
  if (::SetOldVersion(*m_pCurrDoc, AReaderModel, AOldFirmware)) DocChange();
}

void TfmMain::SetUid1KOffs(int AOffs) {
  int mode;
  bool noParity;
  uint32_t uid1K, uidUL;
  GetOutFormat(mode, noParity, uid1K, uidUL);
  if (UidOffs(uid1K) == AOffs) return;
  SetOutFormat(mode, noParity, WithUidOffs(uid1K, AOffs), uidUL);
}

void TfmMain::SetUidULOffs(int AOffs) {
  int mode;
  bool noParity;
  uint32_t uid1K, uidUL;
  GetOutFormat(mode, noParity, uid1K, uidUL);
  if (UidOffs(uidUL) == AOffs) return;
  SetOutFormat(mode, noParity, uid1K, WithUidOffs(uidUL, AOffs));
}

void TfmMain::SetUid1KFlag(uint32_t AMask, bool AOn) {
  int mode;
  bool noParity;
  uint32_t uid1K, uidUL;
  GetOutFormat(mode, noParity, uid1K, uidUL);
  if (((uid1K & AMask) != 0) == AOn) return;
  SetOutFormat(mode, noParity, WithUidFlag(uid1K, AMask, AOn), uidUL);
}

void TfmMain::SetUidULFlag(uint32_t AMask, bool AOn) {
  int mode;
  bool noParity;
  uint32_t uid1K, uidUL;
  GetOutFormat(mode, noParity, uid1K, uidUL);
  if (((uidUL & AMask) != 0) == AOn) return;
  SetOutFormat(mode, noParity, uid1K, WithUidFlag(uidUL, AMask, AOn));
}

void TfmMain::cbRdModelChange() { m_pCurrDoc->SetRdModel(IndexToRdModel(ui->cbRdModel->currentIndex())); }

void TfmMain::cbWorkModeChange() {
  int mode;
  bool noParity;
  uint32_t uid1K, uidUL;
  GetOutFormat(mode, noParity, uid1K, uidUL);
  SetOutFormat(IndexToWorkMode(ui->cbWorkMode->currentIndex()), noParity, uid1K, uidUL);
}

void TfmMain::chkNoParityClick() {
  int mode;
  bool noParity;
  uint32_t uid1K, uidUL;
  GetOutFormat(mode, noParity, uid1K, uidUL);
  SetOutFormat(mode, ui->chkNoParity->isChecked(), uid1K, uidUL);
}

void TfmMain::chkOutFormatClick() { m_pCurrDoc->SetChangeFormat(ui->chkOutFormat->isChecked()); }

void TfmMain::edtKeyChange() {
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  if (KeyFromEditText(ui->edtKey->text().toStdString(), key)) SetRdKey(key, block);
}

void TfmMain::edtBlockNChange() {
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  SetRdKey(key, ui->edtBlockN->value());
}

// ---------------------------------------------------------------------------
// ports

void TfmMain::UpdatePorts() {
  m_oPorts.clear();
  m_fInitPortMenu = false;
  m_oPorts = ReadPortList();
  m_fInitPortMenu = true;
}

void TfmMain::WMDevNotify() {
  uint32_t kind = 0;
  uintptr_t param = 0;
  while (m_hVdlNf != 0 && VDL_DD_GetNextMessage(m_hVdlNf, &kind, &param) == 0)
    if (kind >= 1 && kind <= 3) m_fInitPortMenu = false;
}

void TfmMain::miPortClick() {
  if (!m_fInitPortMenu) UpdatePorts();
  QList<QAction*> items = ui->miPort->actions();
  qsizetype first = items.indexOf(ui->miPortList) + 1;
  qsizetype last = first;
  while (last < items.size() && !items[last]->isSeparator()) ++last;
  for (qsizetype i = last - 1; i >= first; --i) delete items[i];

  QAction* before = first < items.size() && last < items.size() ? items[last] : nullptr;
  std::vector<QAction*> portItems;
  for (size_t i = 0; i < m_oPorts.size(); ++i) {
    auto* item = new QAction(DataCaption(m_oPorts[i]), ui->miPort);
    item->setCheckable(true);
    item->setData(static_cast<int>(i));
    m_pPortGroup->addAction(item);
    int tag = static_cast<int>(i);
    connect(item, &QAction::triggered, this, [this, tag] { Guard([&] { miPortItemClick(tag); }); });
    ui->miPort->insertAction(before, item);
    portItems.push_back(item);
  }

  std::string autoText;
  const std::string& port = m_pCurrDoc->Port();
  if (port.empty()) {
    ui->miPortNone->setChecked(true);
  } else if (port == DOC_PORT_AUTO) {
    ui->miPortAuto->setChecked(true);
    autoText = m_sCurrPort;
  } else {
    auto it = std::find(m_oPorts.begin(), m_oPorts.end(), port);
    if (it != m_oPorts.end()) portItems[it - m_oPorts.begin()]->setChecked(true);
  }
  ui->miPortAuto->setText(DataCaption(FormatStr(LoadResString(rsAutoPort), autoText)));
}

void TfmMain::miPortNoneClick() {
  WithUpdate(*m_pCurrDoc, [&] {
    CloseReaderPort();
    m_sCurrPort.clear();
    m_pCurrDoc->SetPort(std::string());
  });
  UpdateTitle();
}

void TfmMain::miPortAutoClick() {
  if (!m_pCurrDoc->Opened()) return;
  SetStatus(std::string());
  WithUpdate(*m_pCurrDoc, [&] {
    CloseReaderPort();
    m_sCurrPort.clear();
    m_pCurrDoc->SetPort(DOC_PORT_AUTO);
    SearchAll();
  });
  UpdateTitle();
}

void TfmMain::miPortItemClick(int ATag) {
  if (!m_pCurrDoc->Opened()) return;
  PELLOX_ASSERT(ATag >= 0 && static_cast<size_t>(ATag) < m_oPorts.size());
  m_sCurrPort = m_oPorts[ATag];
  m_pCurrDoc->SetPort(m_sCurrPort);
  CloseReaderPort();
  DoRead(true);
}

void TfmMain::SearchAll() {
  TWaitCursor wait;
  int index = -1;
  uint32_t info = 0;
  CheckResult(FindReaderPort(m_oPorts, VDL_PORT_KIND_SERIAL, FTwoStopBits, index, info));
  if (index < 0) return;
  m_sCurrPort = m_oPorts[index];
  UseFoundReader(info);
}

void TfmMain::PortAfterOpen() {
  std::string previous = m_sCurrPort;
  m_sCurrPort.clear();
  const std::string port = m_pCurrDoc->Port();
  if (port.empty()) return;
  if (port != DOC_PORT_AUTO) {
    m_sCurrPort = port;
    OpenReaderPort(m_sCurrPort, VDL_PORT_KIND_SERIAL, FTwoStopBits);
    return;
  }
  TWaitCursor wait;
  uint32_t info = 0;
  if (!previous.empty() && ProbePort(previous, VDL_PORT_KIND_SERIAL, FTwoStopBits, info) >= 0) {
    m_sCurrPort = previous;
  } else {
    int index = -1;
    CheckResult(FindReaderPort(m_oPorts, VDL_PORT_KIND_SERIAL, FTwoStopBits, index, info));
    if (index >= 0) m_sCurrPort = m_oPorts[index];
  }
  if (!m_sCurrPort.empty()) UseFoundReader(info);
}

// The rest of a successful search: the model of the reader, the status text
// and the connection.
void TfmMain::UseFoundReader(uint32_t AInfo) {
  TRdModel model = rd_Undef;
  bool oldFirmware = false;
  uint32_t version = 0;
  DecodeRdInfo(AInfo, model, oldFirmware, version);
  SetFoundRdModel(model, oldFirmware);
  ShowFoundText(AInfo);
  OpenReaderPort(m_sCurrPort, VDL_PORT_KIND_SERIAL, FTwoStopBits);
}

void TfmMain::SetFoundRdModel(TRdModel AModel, bool AOldFirmware) {
  WithUpdate(*m_pCurrDoc, [&] {
    m_pCurrDoc->SetRdModel(AModel);
    SetOldVersion(AModel, AOldFirmware);
  });
}

// ---------------------------------------------------------------------------
// document commands

bool TfmMain::DoCloseDoc(bool APrompt) {
  CloseReaderPort();
  if (m_pCurrDoc->Opened()) {
    if (APrompt && m_pCurrDoc->Modifyed()) {
      int answer = MessageDlg(this, LoadResString(rsSaveChanges), mtConfirmation, mbYes | mbNo | mbCancel);
      if (answer == mrCancel) return false;
      if (answer == mrYes && !DoSaveDoc()) return false;
    }
    m_pCurrDoc->Close();
  }
  SetCtrlRdModel(rd_Undef);
  UpdateTitle();
  SetStatus(std::string());
  return true;
}

bool TfmMain::DoNewDoc() {
  SetStatus(std::string());
  bool result = false;
  WithUpdate(*m_pCurrDoc, [&] {
    if (!DoCloseDoc(true)) return;
    m_pCurrDoc->New(rd_LanyxK1);
    m_sCurrPort.clear();
    if (m_pCurrDoc->Port() == DOC_PORT_AUTO) SearchAll();
    result = true;
  });
  return result;
}

bool TfmMain::DoOpenDoc(const std::string& APath) {
  SetStatus(std::string());
  bool result = false;
  WithUpdate(*m_pCurrDoc, [&] {
    if (!DoCloseDoc(true)) return;
    m_pCurrDoc->SetFileName(APath);
    m_pCurrDoc->Open();
    PortAfterOpen();
    result = true;
  });
  return result;
}

bool TfmMain::DoSaveDoc() {
  if (!m_pCurrDoc->Opened()) return true;
  if (!m_pCurrDoc->FileName().empty()) {
    m_pCurrDoc->Save();
  } else {
    std::string path = AskDocPath(true);
    if (path.empty()) return false;
    m_pCurrDoc->SaveAs(path);
  }
  UpdateTitle();
  return true;
}

void TfmMain::UpdateTitle() {
  setWindowTitle(Q(
      DocTitle(m_pCurrDoc->Opened(), m_pCurrDoc->FileName(), IsReaderPortOpen(), m_sCurrPort, m_pCurrDoc->Modifyed())));
}

std::string TfmMain::AskDocPath(bool ASave) {
  const TDocPathDialog& dialog = ASave ? m_oSaveDialog : m_oOpenDialog;
  std::string filter = LoadResString(rsDocFilter);
  std::string path = dialog ? dialog(this, filter) : StandardDocDialog(this, filter, ASave);
  if (path.empty()) return path;
  path = WithDefaultExt(path, DOC_DEF_EXT);
  // A slip of the mouse must not cost an existing file: the file dialog's question, asked here.
  if (ASave && OsFileExists(path) &&
      MessageDlg(this, FormatStr(LoadResString(rsReplaceFile), std::filesystem::path(path).filename().string()),
                 mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
    return {};
  return path;
}

void TfmMain::actFileNewExecute() { DoNewDoc(); }

void TfmMain::actFileOpenExecute() {
  std::string path = AskDocPath(false);
  if (!path.empty()) DoOpenDoc(path);
}

void TfmMain::actFileSaveExecute() { DoSaveDoc(); }

void TfmMain::actFileSaveAsExecute() {
  if (!m_pCurrDoc->Opened()) return;
  std::string path = AskDocPath(true);
  if (path.empty()) return;
  m_pCurrDoc->SaveAs(path);
  UpdateTitle();
}

void TfmMain::actFileExitExecute() { close(); }

// ---------------------------------------------------------------------------
// reader operations

bool TfmMain::NoPort() {
  if (!m_sCurrPort.empty()) return false;
  MessageDlg(this, LoadResString(rsSelectPort), mtWarning, mbOK);
  return true;
}

void TfmMain::OpenPort() {
  if (!IsReaderPortOpen()) CheckResult(OpenReaderPort(m_sCurrPort, VDL_PORT_KIND_SERIAL, FTwoStopBits));
}

void TfmMain::ShowFoundText(uint32_t AInfo) {
  TRdModel model = rd_Undef;
  bool oldFirmware = false;
  uint32_t version = 0;
  DecodeRdInfo(AInfo, model, oldFirmware, version);
  SetStatus(FormatStr(LoadResString(rsReaderFound), RdModelNames[model], VersionText(version)));
}

void TfmMain::btnReadClick() { DoRead(false); }

void TfmMain::DoRead(bool AOpenMode) {
  if (!m_pCurrDoc->Opened()) return;
  if (NoPort()) return;
  TWaitCursor wait;
  try {
    OpenPort();
    SetStatus(std::string());
    if (AOpenMode) {
      uint32_t info = 0;
      if (RdGetVersion(info) >= 0) {
        ShowFoundText(info);
        TRdModel model = rd_Undef;
        bool oldFirmware = false;
        uint32_t version = 0;
        DecodeRdInfo(info, model, oldFirmware, version);
        if (m_pCurrDoc->RdModel() == model) SetOldVersion(model, oldFirmware);
      }
    }
    int state = -1;
    TOutFormat read;
    CheckResult(RdReadConfig(state, read.m_nMode, read.m_fNoParity, read.m_nUid1K, read.m_nUidUL));
    ApplyReadConfig(*m_pCurrDoc, state, read);
  } catch (const Exception& e) {
    SetStatus(e.what());
    return;
  }
  if (!AOpenMode) SetStatus(LoadResString(rsConfigRead));
}

void TfmMain::DoWrite() {
  if (!m_pCurrDoc->Opened()) return;
  if (m_pCurrDoc->Modifyed()) DoSaveDoc();
  if (NoPort()) return;
  TWaitCursor wait;
  try {
    OpenPort();
    const TOutFormat f = WriteFormat(*m_pCurrDoc);
    CheckResult(RdWriteConfig(f.m_nMode, f.m_fNoParity, f.m_nUid1K, f.m_nUidUL));
    SetStatus(LoadResString(rsConfigWritten));
  } catch (const Exception& e) {
    SetStatus(e.what());
  }
}

void TfmMain::DoResetConfig() {
  if (!m_pCurrDoc->Opened()) return;
  TWaitCursor wait;
  try {
    if (!m_sCurrPort.empty()) {
      OpenPort();
      CheckResult(RdWriteConfig(0, false, 0, 0));
      SetStatus(LoadResString(rsConfigWritten));
    }
    WithUpdate(*m_pCurrDoc, [&] {
      SetOutFormat(0, false, 0, 0);
      m_pCurrDoc->SetChangeFormat(false);
    });
  } catch (const Exception& e) {
    SetStatus(e.what());
  }
}

// The state after a key write is best effort: a failed read leaves -1.
int TfmMain::ReadStateOrUnknown() {
  int state = -1, mode = 0;
  bool noParity = false;
  uint32_t uid1K = 0, uidUL = 0;
  if (RdReadConfig(state, mode, noParity, uid1K, uidUL) < 0) return -1;
  return state;
}

void TfmMain::btnReadStateClick() {
  if (m_pCurrDoc->RdModel() == rd_Undef) return;
  int state = -1;
  auto showState = [&] {
    SetRdState(state);
    ShowRdState();
  };
  if (m_sCurrPort.empty()) {
    NoPort();
    showState();
    return;
  }
  TWaitCursor wait;
  try {
    OpenPort();
    uint32_t info = 0;
    if (RdGetVersion(info) >= 0)
      ShowFoundText(info);
    else
      SetStatus(std::string());
    state = ReadStateOrUnknown();
  } catch (...) {
    showState();
    throw;
  }
  showState();
}

void TfmMain::btnSetKeyClick() {
  if (!m_pCurrDoc->Opened()) return;
  if (NoPort()) return;
  TWaitCursor wait;
  int state = -1;
  WithUpdate(*m_pCurrDoc, [&] {
    try {
      OpenPort();
      TMifKey key{};
      int block = 0;
      GetRdKey(key, block);
      CheckResult(RdWriteCodeKey(key, block));
      state = ReadStateOrUnknown();
      SetStatus(LoadResString(rsKeyWritten));
    } catch (const Exception& e) {
      SetStatus(e.what());
    }
    SetRdState(state);
  });
}

void TfmMain::btnCodeResetClick() {
  if (!m_pCurrDoc->Opened()) return;
  TWaitCursor wait;
  int state = -1;
  const TMifKey zeroKey{};
  WithUpdate(*m_pCurrDoc, [&] {
    if (!m_sCurrPort.empty()) {
      try {
        OpenPort();
        CheckResult(RdWriteCodeKey(zeroKey, 0));
        state = ReadStateOrUnknown();
        SetStatus(LoadResString(rsKeyWritten));
      } catch (const Exception& e) {
        SetStatus(e.what());
      }
    }
    SetRdKey(zeroKey, 0);
    SetRdState(state);
  });
}

// ---------------------------------------------------------------------------
// options and language

void TfmMain::actOneCopyExecute() {
  FOneCopy = !FOneCopy;
  g_oAppConfig->WriteString("", "one_app", BoolText(FOneCopy));
}

void TfmMain::actTwoStopBitsExecute() {
  FTwoStopBits = !FTwoStopBits;
  g_oAppConfig->WriteString("", "twoStopBits", BoolText(FTwoStopBits));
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
  if (m_fDebugLog) {
    const std::string log = DebugLogPath();
    // The settings folder may not exist yet; the log goes there at once all the same.
    osForceDirectories(std::filesystem::path(log).parent_path().string());
    const std::string error = SetPortLibraryLog(log);
    if (!error.empty()) SetStatus(error);
  } else {
    SetPortLibraryLog("");
  }
}

void TfmMain::UpdateLogCaption() {
  const std::string text = ui->actDebugLog->text().toStdString();
  const std::string caption = DebugLogCaption(text, DebugLogPath(), osHomeDir());
  if (caption != text) ui->actDebugLog->setText(Q(caption));
}

std::string TfmMain::LanguageFolder() const { return FormatStr("%s/%s", ExeDir(), "Languages"); }

void TfmMain::UpdateLangList() {
  GetLanguageList(LanguageFolder(), ExeTitle() + "-", g_aLangs);
  m_fInitLangMenu = false;
}

void TfmMain::UpdateLangMenu() {
  m_fInitLangMenu = true;
  QList<QAction*> items = ui->miLanguage->actions();
  for (qsizetype i = items.size() - 1; i >= 1; --i) delete items[i];
  for (size_t i = 0; i < g_aLangs.size(); ++i) {
    auto* item = new QAction(DataCaption(g_aLangs[i].m_sTitle), ui->miLanguage);
    item->setCheckable(true);
    int tag = static_cast<int>(i) + 1;
    item->setData(tag);
    m_pLangGroup->addAction(item);
    connect(item, &QAction::triggered, this, [this, tag] { Guard([&] { miLangItemClick(tag); }); });
    ui->miLanguage->addAction(item);
  }
}

void TfmMain::miLanguageClick() {
  if (!m_fInitLangMenu) UpdateLangMenu();
  int current = 0;
  if (!g_oLanguage->FileName().empty()) current = FindLangByFile(g_aLangs, m_sLanguage) + 1;
  for (QAction* item : ui->miLanguage->actions()) item->setChecked(item->data().toInt() == current);
  int index = FindLangById(g_aLangs, OsUserDefaultLangId() & 0xFFFF);
  std::string caption = LoadResString(rsAuto);
  if (index != -1) caption += " (" + g_aLangs[index].m_sTitle + ")";
  ui->miLanguageAuto->setText(DataCaption(caption));
}

void TfmMain::miLanguageAutoClick() {
  if (m_nCtrlUpdate > 0) return;
  SetLanguage(std::string());
  g_oAppConfig->WriteString("", "lang_id", std::string());
}

void TfmMain::miLangItemClick(int ATag) {
  if (m_nCtrlUpdate > 0) return;
  std::string choice;
  if (ATag != 0) {
    PELLOX_ASSERT(ATag >= 1 && static_cast<size_t>(ATag) <= g_aLangs.size());
    choice = g_aLangs[ATag - 1].m_sFileName;
  }
  SetLanguage(choice);
  g_oAppConfig->WriteString("", "lang_id", choice);
}

void TfmMain::SetLanguage(const std::string& AChoice) {
  bool visible = isVisible();
  if (visible) setUpdatesEnabled(false);
  auto restore = [&] {
    --m_nCtrlUpdate;
    if (visible) {
      setUpdatesEnabled(true);
      update();
    }
  };
  ++m_nCtrlUpdate;
  try {
    g_oLanguage->SetLoaded(false);
    if (AChoice != LANG_INTERNAL) {
      int index =
          AChoice.empty() ? FindLangById(g_aLangs, OsUserDefaultLangId() & 0xFFFF) : FindLangByFile(g_aLangs, AChoice);
      if (index != -1) {
        g_oLanguage->SetFileName(ExpandRelativePath(g_aLangs[index].m_sFileName, LanguageFolder()));
        g_oLanguage->SetLoaded(true);
        if (g_oLanguage->Loaded()) g_oLanguage->Translate();
      }
    }
    m_sLanguage = AChoice;
    UpdateCtrls();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}
