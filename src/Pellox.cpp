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

#include "Main.h"
#include "MainLogic.h"
#include "osSingleCopy.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uAppConst.h"
#include "uAppUtils.h"
#include "uErrors.h"

namespace {

// The window class name, which the start-up lock shares: copies of the
// program find each other by it.
constexpr const char* APP_CLASS_NAME = "Pellox";
// The request of a second copy: come to the front, and open the document
// of the block unless its path is empty.
constexpr uintptr_t COPYDATA_OPEN_DOC = 1;
constexpr size_t COPYDATA_PATH_UNITS = 261;
// How long a running copy may take to come to the front. One that takes
// longer is stopped or stuck; this copy then starts on its own.
constexpr uint32_t COPYDATA_ANSWER_MS = 3000;

// Held from the single-copy check until the main window exists, so that a
// copy started meanwhile cannot miss this one.
uintptr_t g_hStartMutex = 0;

void CloseStartMutex() {
  OsReleaseMutex(g_hStartMutex);
  OsCloseMutex(g_hStartMutex);
  g_hStartMutex = 0;
}

// VSilentCopy: a running copy was found but did not answer.
bool CheckPrevInstance(bool& VSilentCopy) {
  g_hStartMutex = OsCreateMutex(APP_CLASS_NAME);
  // Opening an existing lock file never fails for "already exists": every
  // failure here is one of the system.
  if (g_hStartMutex == 0) throw EOSError(std::string("Cannot create the start-up lock: ") + std::strerror(errno));
  if (!OsWaitMutex(g_hStartMutex))
    throw EOSError(std::string("Cannot take the start-up lock: ") + std::strerror(errno));
  uintptr_t hCopy = OsFindCopy(APP_CLASS_NAME);
  if (hCopy == 0) return true;
  std::array<char16_t, COPYDATA_PATH_UNITS> aPath{};  // empty: only come to the front
  TOsCopyData oData;
  oData.dwData = COPYDATA_OPEN_DOC;
  oData.cbData = sizeof aPath;
  oData.lpData = aPath.data();
  bool fHandled = OsSendCopyData(hCopy, oData, COPYDATA_ANSWER_MS);
  VSilentCopy = !fHandled && errno == ETIMEDOUT;
  OsCloseCopy(hCopy);
  // A copy that went away before it handled the request, or does not answer,
  // cannot come forward: this one starts instead, still holding the lock.
  if (!fHandled) return true;
  CloseStartMutex();
  return false;
}

bool InitApp(bool& VSilentCopy) {
  g_oAppConfig = new TAppConfig;  // lives until the process ends
  g_oAppConfig->SetFileName(GetAppDataDir(false) + "/Pellox.xml");
  g_oAppConfig->BeginUpdate();
  if (!g_oAppConfig->SingleInstance()) return true;
  return CheckPrevInstance(VSilentCopy);
}

void EndAppInit() {
  if (g_hStartMutex != 0) CloseStartMutex();
  g_oAppConfig->EndUpdate();
}

int RunApp() {
  bool fSilentCopy = false;
  if (!InitApp(fSilentCopy)) return 0;

  TfmMain fmMain;
  if (fmMain.InitFailed()) {
    EndAppInit();
    return 1;
  }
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
  if (fSilentCopy) {
    // Said once this copy is the one that later starts find.
    const std::string sText = LoadResString(rsCopyNoAnswer);
    std::fprintf(stderr, "Pellox: %s\n", sText.c_str());
    MessageDlg(&fmMain, sText, mtWarning, mbOK);
  }
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // First, so that a failure at start is shown, not only written to a terminal.
  QApplication oApp(argc, argv);
  QApplication::setApplicationName("Quorvane");
  try {
    return RunApp();
  } catch (const std::exception& AError) {
    const std::string sText = ExceptionText(AError);
    std::fprintf(stderr, "Pellox: %s\n", sText.c_str());
    MessageDlg(nullptr, sText, mtError, mbOK);
    return 1;
  }
}
