// The program entry: the settings, the single-copy rule, the main window and
// the event loop. The one optional argument is a document to open in place of
// the start document; a second copy hands it to the running one.

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DlgAbout.h"
#include "HtmlHelp.h"
#include "Main.h"
#include "MainHandOver.h"
#include "MainLogic.h"
#include "osEndSignals.h"
#include "osSingleCopy.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uAppConst.h"
#include "uAppUtilsGui.h"
#include "uErrors.h"
#include "uPaths.h"
#include "uUpdateLeftovers.h"

namespace {

// The window class name, which the start-up lock shares: copies of the
// program find each other by it.
constexpr const char* APP_CLASS_NAME = "Pellox";
// How long a running copy may take to come to the front. One that takes
// longer is stopped or stuck; this copy then starts on its own.
constexpr uint32_t COPYDATA_ANSWER_MS = 3000;
// The largest size of the window icon before the first frame.
constexpr int START_ICON_SIZE = 48;

// Held from the single-copy check until the main window exists, so that a
// copy started meanwhile cannot miss this one.
uintptr_t g_hStartMutex = 0;

void CloseStartMutex() {
  OsReleaseMutex(g_hStartMutex);
  OsCloseMutex(g_hStartMutex);
  g_hStartMutex = 0;
}

// The document named on the command line, absolute, so that a running copy
// with another working folder finds it too: "pellox FILE", or "pellox ... --
// FILE" after options of Qt's own. Empty when there is none.
std::string DocArgument(const std::vector<std::string>& AArgs) {
  std::string path;
  const size_t n = AArgs.size();
  if (n == 2 && !AArgs[1].starts_with('-'))
    path = AArgs[1];
  else if (n >= 3 && AArgs[n - 2] == "--")
    path = AArgs[n - 1];
  return path.empty() ? path : Utf8FromPath(std::filesystem::absolute(PathFromUtf8(path)));
}

// VSilentCopy: a running copy was found but did not answer.
bool CheckPrevInstance(const std::string& ADocPath, bool& VSilentCopy) {
  g_hStartMutex = OsCreateMutex(APP_CLASS_NAME);
  // Opening an existing lock file never fails for "already exists": every
  // failure here is one of the system.
  if (g_hStartMutex == 0) throw EOSError(std::string("Cannot create the start-up lock: ") + std::strerror(errno));
  if (!OsWaitMutex(g_hStartMutex))
    throw EOSError(std::string("Cannot take the start-up lock: ") + std::strerror(errno));
  uintptr_t hCopy = OsFindCopy(APP_CLASS_NAME);
  if (hCopy == 0) return true;
  const THandOver oRequest = EncodeHandOver(ADocPath, OS_COPYDATA_MAX);
  TOsCopyData oData;
  oData.dwData = oRequest.m_nKind;
  oData.cbData = static_cast<uint32_t>(oRequest.m_sBlock.size());
  oData.lpData = oRequest.m_sBlock.data();
  bool fHandled = OsSendCopyData(hCopy, oData, COPYDATA_ANSWER_MS);
  VSilentCopy = !fHandled && errno == ETIMEDOUT;
  OsCloseCopy(hCopy);
  // A copy that went away before it handled the request, or does not answer,
  // cannot come forward: this one starts instead, still holding the lock.
  if (!fHandled) return true;
  CloseStartMutex();
  if (!oRequest.m_fWhole)
    throw Exception(ADocPath + ": the running copy takes paths of up to " + std::to_string(OS_COPYDATA_MAX) + " bytes");
  return false;
}

bool InitApp(const std::string& ADocPath, bool& VSilentCopy) {
  g_oAppConfig = std::make_unique<TAppConfig>();  // lives until the process ends
  g_oAppConfig->SetFileName(GetAppDataDir(false) + "/Pellox.xml");
  g_oAppConfig->BeginUpdate();
  if (!g_oAppConfig->SingleInstance()) return true;
  return CheckPrevInstance(ADocPath, VSilentCopy);
}

void EndAppInit() {
  if (g_hStartMutex != 0) CloseStartMutex();
  g_oAppConfig->EndUpdate();
}

// The help library for the whole run; without it the help says it cannot run.
class THtmlHelpLibrary {
public:
  THtmlHelpLibrary() { LoadHtmlHelp(); }
  ~THtmlHelpLibrary() { UnloadHtmlHelp(); }
  THtmlHelpLibrary(const THtmlHelpLibrary&) = delete;
  THtmlHelpLibrary& operator=(const THtmlHelpLibrary&) = delete;
};

int RunApp(const std::string& ADocPath) {
  bool fSilentCopy = false;
  if (!InitApp(ADocPath, fSilentCopy)) return 0;
  RemoveUpdateLeftovers();
  THtmlHelpLibrary oHelpLibrary;

  TfmMain fmMain;
  if (fmMain.InitFailed()) {
    EndAppInit();
    return 1;
  }
  fmMain.SetStartDoc(ADocPath);
  TfmAbout oAbout(&fmMain);
  fmAbout = &oAbout;
  // What the window class is on Windows: the address a second copy finds.
  TOsCopyServer oCopyServer;
  std::unique_ptr<QSocketNotifier> pCopyNotifier;
  const bool fListening = oCopyServer.Listen(APP_CLASS_NAME, [&fmMain](const TOsCopyData& AData) {
    fmMain.WMCopyData(AData.dwData, AData.cbData, AData.lpData);
  });
  if (!fListening) {
    std::fprintf(stderr, "Pellox: a second copy cannot reach this one: %s\n", std::strerror(errno));
  } else if (oCopyServer.Fd() >= 0) {
    // Without a descriptor the requests are window messages, which the event
    // loop delivers by itself.
    pCopyNotifier = std::make_unique<QSocketNotifier>(oCopyServer.Fd(), QSocketNotifier::Read);
    QObject::connect(pCopyNotifier.get(), &QSocketNotifier::activated, pCopyNotifier.get(),
                     [&oCopyServer] { oCopyServer.Dispatch(); });
  }
  // A closed window takes no more requests: one would show it again and keep
  // the program from ending. The copy that sent it sees this one go and
  // starts on its own.
  QObject oCopyRefusal;  // goes before the server, and the connection with it
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &oCopyRefusal, [&oCopyServer] { oCopyServer.Refuse(); });

  // A signal from outside ends the window in order, once the event loop runs.
  int nEndSignal = 0;
  std::unique_ptr<QSocketNotifier> pSignalNotifier;
  if (const int fd = OsCatchEndSignals(); fd >= 0) {
    pSignalNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(pSignalNotifier.get(), &QSocketNotifier::activated, &fmMain, [&fmMain, &nEndSignal] {
      while (const int nSignal = OsTakeEndSignal()) nEndSignal = nSignal;
      fmMain.EndWithoutQuestions();
    });
  }

  EndAppInit();
  AfterFirstFrame(&fmMain, [] { QApplication::setWindowIcon(MainIcon()); });
  fmMain.show();
  if (fSilentCopy) {
    // Said once this copy is the one that later starts find.
    const std::string sText = LoadResString(rsCopyNoAnswer);
    std::fprintf(stderr, "Pellox: %s\n", sText.c_str());
    MessageDlg(&fmMain, sText, mtWarning, mbOK);
  }
  const int nCode = QApplication::exec();
  return nEndSignal != 0 ? OsSignalExitCode(nEndSignal) : nCode;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments as given, before the toolkit takes its own options out.
  const std::vector<std::string> aArgs(argv, argv + argc);
  // First, so that a failure at start is shown, not only written to a terminal.
  QApplication oApp(argc, argv);
  QApplication::setApplicationName("Quorvane");
  // Every window's. Title bars and task bars take the small sizes; handing the
  // large ones to an X server costs the first frame tens of milliseconds, so
  // they follow it.
  QApplication::setWindowIcon(MainIcon(START_ICON_SIZE));
  // The desktop matches the window with its desktop entry (icon, task bar) by it.
  QGuiApplication::setDesktopFileName(PELLOX_APP_ID);
  try {
    return RunApp(DocArgument(aArgs));
  } catch (const std::exception& AError) {
    const std::string sText = ExceptionText(AError);
    std::fprintf(stderr, "Pellox: %s\n", sText.c_str());
    MessageDlg(nullptr, sText, mtError, mbOK);
    return 1;
  }
}
