#include "Main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include "MainLogic.h"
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

constexpr uint32_t WM_APP_START = OS_WM_USER;
constexpr uint32_t WM_DEV_NOTIFY = OS_WM_USER + 1;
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
  const std::optional<std::string> path = DecodeHandOver(ADwData, {static_cast<const char*>(ABlock), ACbData});
  if (!path) return;
  ShowAppForm();
  if (path->empty()) return;
  m_sCopyDoc = *path;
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
