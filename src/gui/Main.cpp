#include "Main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include "DlgAbout.h"
#include "DlgProgress.h"
#include "MainLogic.h"
#include "osAtomicFile.h"
#include "osFolders.h"
#include "osLocale.h"
#include "osMessages.h"
#include "qtDialogs.h"
#include "qtLangBridge.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uAppUtilsGui.h"
#include "uErrors.h"
#include "uFitArea.h"
#include "uFormAccess.h"
#include "uFormUtils.h"
#include "uIniLanguage.h"
#include "uPortLibrary.h"
#include "uReaderSession.h"
#include "uUtils.h"
#include "ui_Main.h"

#include <utility>

namespace {

constexpr const char* DOC_DEF_EXT = ".rcf";
constexpr const char* LANG_INTERNAL = "<internal>";
constexpr uint32_t WM_APP_START = OS_WM_USER;
constexpr uint32_t WM_DEV_NOTIFY = OS_WM_USER + 1;
constexpr uint32_t LANG_ID_MASK = 0xFFFF;  // the language id within the locale id
// A new adapter shows up as several changes (the node, then its permissions);
// a hub of them as a burst. This much quiet ends the burst.
constexpr int DEV_SETTLE_MS = 500;
// How often a handed-over document looks whether the dialogs in its way are answered.
constexpr int COPY_DOC_WAIT_MS = 100;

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

std::string StandardDocDialog(QWidget* AParent, const std::string& AFilter, bool ASave, const std::string& AFolder) {
  QFileDialog dlg(AParent, QString(), Q(AFolder));
  dlg.setNameFilters(Q(FileFilterToQt(AFilter)).split(QStringLiteral(";;")));
  if (ASave) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The window asks itself, once the default extension is on the name.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
  }
  dlg.setFileMode(QFileDialog::AnyFile);
  // On a small screen at a large scale the dialog is no larger than the screen.
  const QSize room = ScreenRoom(*AParent->screen(), FrameMargins(*AParent->window()));
  dlg.resize(dlg.sizeHint().boundedTo(room).expandedTo(dlg.minimumSizeHint()));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

// The system's language, for the automatic choice.
int SystemLangId() { return static_cast<int>(OsUserDefaultLangId() & LANG_ID_MASK); }

// The control of a UID option: its check box, or the spin box beside its label.
QWidget* UidControl(const QWidget* AForm, const TUidOption& AOption) {
  QWidget* control = AForm->findChild<QWidget*>(QLatin1String(AOption.m_sComponent));
  if (auto* label = qobject_cast<QLabel*>(control)) control = label->buddy();
  PELLOX_ASSERT(control != nullptr);
  return control;
}

}  // namespace

// ---------------------------------------------------------------------------
// creation and shutdown

TfmMain::TfmMain(QWidget* AParent)
    : QMainWindow(AParent), ui(std::make_unique<Ui::TfmMain>()), m_oSession(DefaultReaderSession()) {
  InstallFormAccess();
  ui->setupUi(this);
  // Every control stays within reach when the window cannot fit on its screen.
  m_pClientArea = new TFitArea(this);
  m_pClientArea->setObjectName(QStringLiteral("sbClient"));
  m_pClientArea->setWidget(takeCentralWidget());
  setCentralWidget(m_pClientArea);
  ui->N7->setSeparator(true);
  ui->actFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));  // as on every Linux desktop
  for (const TWorkMode& mode : WorkModes) ui->cbWorkMode->addItem(Q(mode.m_sCaption));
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
  m_pDevSettle = new QTimer(this);
  m_pDevSettle->setObjectName(QStringLiteral("tmrDevSettle"));
  m_pDevSettle->setSingleShot(true);
  m_pDevSettle->setInterval(DEV_SETTLE_MS);
  m_pCopyDocWait = new QTimer(this);
  m_pCopyDocWait->setSingleShot(true);
  m_pCopyDocWait->setInterval(COPY_DOC_WAIT_MS);
  connect(m_pCopyDocWait, &QTimer::timeout, this, &TfmMain::OpenCopyDoc);

  EnterPressesButtons(this);
  NameFormControls(this);
  ConnectHandlers();
  FormCreate();
}

TfmMain::~TfmMain() { FormDestroy(); }

void TfmMain::FormCreate() {
  g_oLanguage = std::make_unique<TIniLanguage>();
  g_oLanguage->TranslateComponents().Add(QtLangForm(this));
  UpdateLangList();

  m_oPorts.clear();
  m_oSession.SetPort(std::string());
  m_pCurrDoc = std::make_unique<TAppDoc>();
  m_pCurrDoc->SetOnChange([this](TAppDoc&) { DocChange(); });
  m_nCtrlRdModel = rd_Undef;
  m_nCtrlUpdate = 0;
  InitRdModelList();

  PELLOX_ASSERT(g_oAppConfig != nullptr);
  UpdateLogCaption();
  WithUpdate(*g_oAppConfig, [&] {
    FSaveDesktop = g_oAppConfig->GetSaveDesktop(&FSaveFilePath);
    const TRect pos = g_oAppConfig->MainWndPos();  // left, top, width, height
    m_fPlaced = pos.Left != -1 || pos.Top != -1;
    m_oStoredPos = QPoint(pos.Left, pos.Top);
    std::string language = g_oAppConfig->Language();
    FOneCopy = g_oAppConfig->SingleInstance();
    m_oSession.SetTwoStopBits(g_oAppConfig->TwoStopBits());
    m_fVerifyWrite = g_oAppConfig->VerifyWrite();
    // A broken language file must not keep the window from starting.
    Guard([&] { SetLanguage(language); });
    if (!StartPortLibrary()) return;
    m_fDebugLog = g_oAppConfig->DebugLog();
    UpdateDebugLog();
  });
  if (!m_pPortLibrary) {
    m_fInitFailed = true;
    return;
  }

  RegisterReaderAdapters();

  // The port library calls the receiver from its own thread; the message is
  // handed to the window thread as a posted event.
  m_hReceiver = OsRegisterReceiver(
      [this](uint32_t AMsg, uintptr_t, intptr_t) { QCoreApplication::postEvent(this, new TWindowMessageEvent(AMsg)); });
  m_pDevWatch = std::make_unique<TDeviceWatch>(m_hReceiver, WM_DEV_NOTIFY);

  Guard([&] { UpdatePorts(); });
  SetStatus(std::string());
  for (QLabel* label : {ui->labRdState, ui->labStatus}) KeepLineHeight(label);
  LayOutAgain(this);
  // The room on the screen the window opens on; the frame follows once the
  // window manager has put one around the shown window (FitFrame).
  QScreen* screen = m_fPlaced ? ScreenOf(QRect(m_oStoredPos, sizeHint())) : QGuiApplication::primaryScreen();
  FitRoom(screen);
  adjustSize();
  if (m_fPlaced) {
    PlaceWindow(*this, m_oStoredPos.x(), m_oStoredPos.y());
  } else if (screen) {
    move(screen->availableGeometry().center() - frameGeometry().center() + pos());
  }
  // The window manager has framed the window by its first frame, which may
  // bring no move of the window.
  AfterFirstFrame(this, [this] { FitFrame(false); });
  // The start document, and a new one's port search, never hold up the first frame.
  AfterFirstFrame(this, [this] { OsPostMessage(m_hReceiver, WM_APP_START, 0, 0); });
}

bool TfmMain::StartPortLibrary() {
  try {
    m_pPortLibrary = std::make_unique<TPortLibrary>();
    return true;
  } catch (const Exception& e) {
    ShowException(e);
    return false;
  }
}

// The room for the content: the screen's available area less the frame and the menu bar.
void TfmMain::FitRoom(const QScreen* AScreen) {
  if (!AScreen) return;
  const int menu = menuWidget() ? menuWidget()->sizeHint().height() : 0;
  m_pClientArea->SetRoom(ScreenRoom(*AScreen, m_oFrame) - QSize(0, menu));
  if (QLayout* windowLayout = layout()) windowLayout->activate();
}

// The window manager's frame is known once it has framed the shown window:
// the room then leaves space for it. Then, and whenever the window takes
// another size (its texts, the room), the whole window, frame and all, goes
// onto the screen; a size measured before the first show is not the last.
void TfmMain::FitFrame(bool AResized) {
  if (!isVisible()) return;
  const QMargins frame = FrameMargins(*this);
  const bool framed = frame != m_oFrame;
  if (framed) {
    m_oFrame = frame;
    FitRoom(screen());
  }
  if (framed || AResized) KeepOnScreen(*this);
}

bool TfmMain::event(QEvent* AEvent) {
  switch (AEvent->type()) {
    case QEvent::Show:
      if (!m_fScreenWatched && windowHandle()) {
        m_fScreenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &TfmMain::FitRoom);
      }
      break;
    case QEvent::Move: FitFrame(false); break;
    case QEvent::Resize: FitFrame(true); break;
    default: break;
  }
  if (AEvent->type() == TWindowMessageEvent::Kind()) {
    const uint32_t msg = static_cast<TWindowMessageEvent*>(AEvent)->m_nMsg;
    if (msg == WM_APP_START) WMAppStart();
    if (msg == WM_DEV_NOTIFY) Guard([&] { WMDevNotify(); });
    return true;
  }
  return QMainWindow::event(AEvent);
}

void TfmMain::WMAppStart() {
  // Ended by a signal before its first frame: nothing more to open or say.
  if (m_fEndWithoutQuestions) return;
  // The status line is cleared while the window starts: a debug log that the
  // settings ask for and that could not start is said in a box instead.
  if (!m_sDebugLogError.empty()) MessageDlg(this, m_sDebugLogError, mtWarning, mbOK);
  const std::string start = !m_sStartDoc.empty() ? m_sStartDoc : FSaveDesktop ? FSaveFilePath : std::string();
  if (!start.empty()) {
    try {
      DoOpenDoc(start);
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

void TfmMain::WMCopyData(uintptr_t ADwData, uint32_t ACbData, const void* ABlock) {
  PELLOX_ASSERT(ABlock != nullptr);
  std::string path;
  if (ADwData == COPYDATA_OPEN_DOC && ACbData >= COPYDATA_PATH_UNITS * sizeof(char16_t)) {
    const auto* units = static_cast<const char16_t*>(ABlock);
    qsizetype len = 0;
    while (len < qsizetype(COPYDATA_PATH_UNITS) && units[len] != 0) ++len;
    path = QString::fromUtf16(units, len).toStdString();
  } else if (ADwData == COPYDATA_OPEN_DOC_BYTES) {
    path.assign(static_cast<const char*>(ABlock), ACbData);
    // No file name holds a zero: such a request names no file.
    if (path.find('\0') != std::string::npos) return;
  } else {
    return;
  }
  ShowAppForm();
  if (path.empty()) return;
  m_sCopyDoc = path;
  if (m_fCopyDocPosted) return;
  m_fCopyDocPosted = true;
  QMetaObject::invokeMethod(this, &TfmMain::OpenCopyDoc, Qt::QueuedConnection);
}

void TfmMain::OpenCopyDoc() {
  if (m_fEndWithoutQuestions) return;
  // Opened under a dialog or box that waits for the user, the document would
  // take what the dialog then does (a key typed into the keys dialog) or ask
  // its own question on top: it waits until they are answered.
  if (IsBusy()) {
    m_pCopyDocWait->start();
    return;
  }
  // A request that comes while a box of this one waits replaces the one
  // before it: only the latest document stays open in the end.
  while (!m_sCopyDoc.empty()) {
    const std::string path = std::exchange(m_sCopyDoc, std::string());
    Guard([&] { DoOpenDoc(path); });
  }
  m_fCopyDocPosted = false;
}

void TfmMain::ShowAppForm() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  // A dialog that waits for an answer stays on top: it holds up the request.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}

void TfmMain::EndWithoutQuestions() {
  m_fEndWithoutQuestions = true;
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // Its nested event loop has to end before the window can close.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->done(QDialog::Rejected);
    else
      modal->hide();
    QTimer::singleShot(0, this, &TfmMain::EndWithoutQuestions);
    return;
  }
  close();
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
  return DoCloseDoc(!m_fEndWithoutQuestions);
}

void TfmMain::FormClose() {
  try {
    WithUpdate(*g_oAppConfig, [&] {
      // The client area, which the start applies again.
      const QRect normal = normalGeometry();
      const TRect pos{normal.left(), normal.top(), normal.width(), normal.height()};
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
  if (m_pPortLibrary) {
    m_oSession.Close();
    m_pDevWatch.reset();
    m_pPortLibrary.reset();
  }
  m_oPorts.clear();
  g_oLanguage.reset();  // the global is null before the engine goes
}

void TfmMain::ShowException(const std::exception& AError) { MessageDlg(this, ExceptionText(AError), mtError, mbOK); }

void TfmMain::SetStatus(const std::string& AText) {
  m_oStatusText = nullptr;
  ui->labStatus->setText(Q(AText));
}

void TfmMain::SetStatus(std::function<std::string()> AText) {
  ui->labStatus->setText(Q(AText()));
  m_oStatusText = std::move(AText);
}

void TfmMain::SetStatus(TResId AText) {
  SetStatus([AText] { return LoadResString(AText); });
}

QAction* TfmMain::AddRadioItem(QMenu* AMenu, QActionGroup* AGroup, QAction* ABefore, const std::string& ACaption,
                               int ATag, std::function<void()> AClick) {
  auto* item = new QAction(DataCaption(ACaption), AMenu);
  item->setCheckable(true);
  item->setData(ATag);
  AGroup->addAction(item);
  connect(item, &QAction::triggered, this, [this, AClick = std::move(AClick)] { Guard(AClick); });
  AMenu->insertAction(ABefore, item);
  return item;
}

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
  on(ui->actRdKeys, &TfmMain::DoMifareKeys);
  on(ui->miPortNone, &TfmMain::miPortNoneClick);
  on(ui->miPortAuto, &TfmMain::miPortAutoClick);
  on(ui->miPortNetwork, &TfmMain::miPortNetworkClick);
  on(ui->miPortForgetNetwork, &TfmMain::miPortForgetNetworkClick);
  on(ui->actOneCopy, &TfmMain::actOneCopyExecute);
  on(ui->actTwoStopBits, &TfmMain::actTwoStopBitsExecute);
  on(ui->actVerifyWrite, &TfmMain::actVerifyWriteExecute);
  on(ui->actSaveDesktop, &TfmMain::actSaveDesktopExecute);
  on(ui->actDebugLog, &TfmMain::actDebugLogExecute);
  // Whatever text a language gives the log's caption, it names where the log lies.
  connect(ui->actDebugLog, &QAction::changed, this, &TfmMain::UpdateLogCaption);
  on(ui->miLanguageAuto, &TfmMain::miLanguageAutoClick);
  on(ui->actHelpContents, &TfmMain::actHelpContentsExecute);
  on(ui->actHelpAbout, &TfmMain::actHelpAboutExecute);
  on(ui->actCheckUpdates, &TfmMain::actCheckUpdatesExecute);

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
  for (const TUidOption& option : UidOptions) {
    const TUidOption* o = &option;
    QWidget* control = UidControl(this, option);
    if (auto* spin = qobject_cast<QSpinBox*>(control))
      connect(spin, &QSpinBox::valueChanged, this, edit([this, o](int AValue) { SetUidOption(*o, AValue); }));
    else
      connect(qobject_cast<QCheckBox*>(control), &QCheckBox::toggled, this,
              edit([this, o](bool AOn) { SetUidOption(*o, AOn); }));
  }

  // Action states are brought up to date before a menu opens and after every command.
  for (QMenu* menu : {ui->miFile, ui->miReader, ui->miOptions, ui->miView})
    connect(menu, &QMenu::aboutToShow, this, &TfmMain::RunActionUpdates);
  connect(ui->miPort, &QMenu::aboutToShow, this, [this] { Guard([&] { miPortClick(); }); });
  connect(ui->miLanguage, &QMenu::aboutToShow, this, [this] { Guard([&] { miLanguageClick(); }); });
  connect(m_pDevSettle, &QTimer::timeout, this, [this] { Guard([&] { tmrDevSettleTimer(); }); });
}

void TfmMain::RunActionUpdates() {
  // actRdReadConfigUpdate, actRdWriteConfigUpdate, actRdResetConfigUpdate, actRdKeysUpdate
  bool opened = m_pCurrDoc && m_pCurrDoc->Opened();
  ui->actRdReadConfig->setEnabled(opened);
  ui->actRdWriteConfig->setEnabled(opened);
  ui->actRdResetConfig->setEnabled(opened);
  ui->actRdKeys->setEnabled(opened);
  // actOneCopyUpdate, actTwoStopBitsUpdate, actSaveDesktopUpdate, actDebugLogUpdate
  ui->actOneCopy->setChecked(FOneCopy);
  ui->actTwoStopBits->setChecked(m_oSession.TwoStopBits());
  ui->actVerifyWrite->setChecked(m_fVerifyWrite);
  ui->actSaveDesktop->setChecked(FSaveDesktop);
  ui->actDebugLog->setChecked(m_fDebugLog);
}

const std::string& TfmMain::CurrPort() const { return m_oSession.Port(); }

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
  const bool old = IsOldVersion();
  for (const TUidOption& o : UidOptions)
    if (o.m_nLayout != ul_Any) UidControl(this, o)->setVisible(UidOptionShown(o, old));
  RunActionUpdates();
}

void TfmMain::UpdateCtrls() {
  TCounterRaise raise(m_nCtrlUpdate);
  ShowRdState();
  const TOutFormat f = GetOutFormat();
  const bool old = IsOldVersion();
  ui->cbWorkMode->setCurrentIndex(WorkModeToIndex(f.m_nMode));
  ui->chkNoParity->setChecked(f.m_fNoParity);
  ui->chkOutFormat->setChecked(m_pCurrDoc->ChangeFormat());
  ui->pcOutFormat->setVisible(m_pCurrDoc->ChangeFormat());
  for (const TUidOption& o : UidOptions) {
    QWidget* control = UidControl(this, o);
    if (auto* spin = qobject_cast<QSpinBox*>(control))
      spin->setValue(UidOptionValue(o, f));
    else
      qobject_cast<QCheckBox*>(control)->setChecked(UidOptionShown(o, old) && UidOptionValue(o, f) != 0);
  }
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

TOutFormat TfmMain::GetOutFormat() const { return ::GetOutFormat(*m_pCurrDoc); }

void TfmMain::SetOutFormat(const TOutFormat& AFormat) { ::SetOutFormat(*m_pCurrDoc, AFormat); }

void TfmMain::GetRdKey(TMifKey& VKey, int& VBlock) const { ::GetRdKey(*m_pCurrDoc, VKey, VBlock); }

void TfmMain::SetRdKey(const TMifKey& AKey, int ABlock) { ::SetRdKey(*m_pCurrDoc, AKey, ABlock); }

bool TfmMain::IsOldVersion() const { return ::IsOldVersion(*m_pCurrDoc); }

int TfmMain::GetRdState() const { return ::GetRdState(*m_pCurrDoc); }

void TfmMain::SetRdState(int AState) { ::SetRdState(*m_pCurrDoc, AState); }

void TfmMain::ShowRdState() { ui->labRdState->setText(Q(RdStateText(GetRdState()))); }

void TfmMain::SetOldVersion(TRdModel AReaderModel, bool AOldFirmware) {
  if (::SetOldVersion(*m_pCurrDoc, AReaderModel, AOldFirmware)) DocChange();
}

// SetOutFormat compares first: an option that already has the value changes nothing.
void TfmMain::SetUidOption(const TUidOption& AOption, int AValue) {
  SetOutFormat(WithUidOption(AOption, GetOutFormat(), AValue));
}

void TfmMain::cbRdModelChange() { m_pCurrDoc->SetRdModel(IndexToRdModel(ui->cbRdModel->currentIndex())); }

void TfmMain::cbWorkModeChange() {
  TOutFormat f = GetOutFormat();
  f.m_nMode = IndexToWorkMode(ui->cbWorkMode->currentIndex());
  SetOutFormat(f);
}

void TfmMain::chkNoParityClick() {
  TOutFormat f = GetOutFormat();
  f.m_fNoParity = ui->chkNoParity->isChecked();
  SetOutFormat(f);
}

void TfmMain::chkOutFormatClick() { m_pCurrDoc->SetChangeFormat(ui->chkOutFormat->isChecked()); }

void TfmMain::edtKeyChange() {
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  if (DottedHexToKey(ui->edtKey->text().toStdString(), key)) SetRdKey(key, block);
}

void TfmMain::edtBlockNChange() {
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  SetRdKey(key, ui->edtBlockN->value());
}

// ---------------------------------------------------------------------------
// document commands

bool TfmMain::DoCloseDoc(bool APrompt) {
  m_oSession.Close();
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
    m_oSession.SetPort(std::string());
    if (m_pCurrDoc->Port() == DOC_PORT_AUTO) SearchAll(false);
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
    // After the search's text: the user must learn that the file lost data.
    if (m_pCurrDoc->FileDamaged())
      SetStatus([name = std::filesystem::path(APath).filename().string()] {
        return FormatStr(LoadResString(rsDocDamaged), name);
      });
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
  setWindowTitle(Q(DocTitle(m_pCurrDoc->Opened(), m_pCurrDoc->FileName(), m_oSession.IsOpen(),
                            PortShortName(m_oSession.Port()), m_pCurrDoc->Modifyed())));
}

std::string TfmMain::AskDocPath(bool ASave) {
  const TDocPathDialog& dialog = ASave ? m_oSaveDialog : m_oOpenDialog;
  std::string filter = LoadResString(rsDocFilter);
  const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  const std::string folder = DocDialogFolder(m_pCurrDoc->FileName(), documents, osHomeDir());
  std::string path = dialog ? dialog(this, filter) : StandardDocDialog(this, filter, ASave, folder);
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
