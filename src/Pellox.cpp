// The program entry: the settings, the single-copy rule, the main window and
// the event loop. The one optional argument is a document to open in place of
// the start document; a second copy hands it to the running one.

#include <QApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "DlgAbout.h"
#include "HtmlHelp.h"
#include "Main.h"
#include "osCodePage.h"
#include "osSingleCopy.h"
#include "uAppConfig.h"
#include "uAppUtils.h"
#include "uErrors.h"

namespace {

// The window class name, which the start-up lock shares: copies of the
// program find each other by it.
constexpr const char* APP_CLASS_NAME = "Pellox";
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
std::string DocArgument(int argc, char** argv) {
  std::string path;
  if (argc == 2 && argv[1][0] != '-')
    path = argv[1];
  else if (argc >= 3 && std::strcmp(argv[argc - 2], "--") == 0)
    path = argv[argc - 1];
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

bool CheckPrevInstance(const std::string& ADocPath) {
  g_hStartMutex = OsCreateMutex(APP_CLASS_NAME);
  // Opening an existing lock file never fails for "already exists": every
  // failure here is one of the system.
  if (g_hStartMutex == 0)
    throw EAssertionFailed(std::string("Cannot create the start-up lock: ") + std::strerror(errno));
  if (!OsWaitMutex(g_hStartMutex))
    throw EAssertionFailed(std::string("Cannot take the start-up lock: ") + std::strerror(errno));
  uintptr_t hCopy = OsFindCopy(APP_CLASS_NAME);
  if (hCopy == 0) return true;
  std::array<char16_t, COPYDATA_PATH_UNITS> aPath{};  // empty: only come to the front
  // A path cut to the block would open another file; a longer one is not sent.
  const std::u16string sPath = OsUtf8ToUtf16(ADocPath);
  const bool fFits = sPath.size() < aPath.size();
  if (fFits) std::copy(sPath.begin(), sPath.end(), aPath.begin());
  TOsCopyData oData;
  oData.dwData = COPYDATA_OPEN_DOC;
  oData.cbData = sizeof aPath;
  oData.lpData = aPath.data();
  bool fHandled = OsSendCopyData(hCopy, oData);
  OsCloseCopy(hCopy);
  // A copy that went away before it handled the request cannot come forward:
  // this one starts instead, still holding the lock.
  if (!fHandled) return true;
  CloseStartMutex();
  if (!fFits)
    throw Exception(ADocPath + ": the running copy takes paths of up to " + std::to_string(aPath.size() - 1) +
                    " characters");
  return false;
}

bool InitApp(const std::string& ADocPath) {
  g_oAppConfig = std::make_unique<TAppConfig>();  // lives until the process ends
  g_oAppConfig->SetFileName(GetAppDataDir(false) + "/Pellox.xml");
  g_oAppConfig->BeginUpdate();
  if (!g_oAppConfig->SingleInstance()) return true;
  return CheckPrevInstance(ADocPath);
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

int RunApp(int argc, char** argv) {
  const std::string sDocPath = DocArgument(argc, argv);
  if (!InitApp(sDocPath)) return 0;
  THtmlHelpLibrary oHelpLibrary;
  QApplication oApp(argc, argv);
  QApplication::setApplicationName("Quorvane");
  QApplication::setWindowIcon(MainIcon());  // every window's
  // The desktop matches the window with its desktop entry (icon, task bar) by it.
  QGuiApplication::setDesktopFileName(PELLOX_APP_ID);

  TfmMain fmMain;
  if (fmMain.InitFailed()) {
    EndAppInit();
    return 1;
  }
  fmMain.SetStartDoc(sDocPath);
  TfmAbout oAbout(&fmMain);
  fmAbout = &oAbout;
  // What the window class is on Windows: the address a second copy finds.
  TOsCopyServer oCopyServer;
  std::unique_ptr<QSocketNotifier> pCopyNotifier;
  if (oCopyServer.Listen(APP_CLASS_NAME, [&fmMain](const TOsCopyData& AData) {
        fmMain.WMCopyData(AData.dwData, AData.cbData, static_cast<const char16_t*>(AData.lpData));
      })) {
    pCopyNotifier = std::make_unique<QSocketNotifier>(oCopyServer.Fd(), QSocketNotifier::Read);
    QObject::connect(pCopyNotifier.get(), &QSocketNotifier::activated, pCopyNotifier.get(),
                     [&oCopyServer] { oCopyServer.Dispatch(); });
  } else {
    std::fprintf(stderr, "Pellox: a second copy cannot reach this one: %s\n", std::strerror(errno));
  }

  EndAppInit();
  fmMain.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunApp(argc, argv);
  } catch (const std::exception& AError) {
    std::fprintf(stderr, "Pellox: %s\n", AError.what());
    return 1;
  }
}
