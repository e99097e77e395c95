// The program entry: the settings, the single-copy rule, the main window and
// the event loop.

#include <QApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "DlgAbout.h"
#include "HtmlHelp.h"
#include "Main.h"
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

bool CheckPrevInstance() {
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
  return false;
}

bool InitApp() {
  g_oAppConfig = std::make_unique<TAppConfig>();  // lives until the process ends
  g_oAppConfig->SetFileName(GetAppDataDir(false) + "/Pellox.xml");
  g_oAppConfig->BeginUpdate();
  if (!g_oAppConfig->SingleInstance()) return true;
  return CheckPrevInstance();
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
  if (!InitApp()) return 0;
  THtmlHelpLibrary oHelpLibrary;
  QApplication oApp(argc, argv);
  QApplication::setApplicationName("Quorvane");
  QApplication::setWindowIcon(MainIcon());  // every window's

  TfmMain fmMain;
  if (fmMain.InitFailed()) {
    EndAppInit();
    return 1;
  }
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
