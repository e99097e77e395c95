#include "vdlDevWatch.h"

#include "Vandrel.h"
#include "vdlErrors.h"
#include "vdlLog.h"
#include "vdlWin32.h"

#include <dbt.h>

#include <condition_variable>
#include <system_error>
#include <thread>

namespace {

// GUID_DEVINTERFACE_COMPORT: the ports that PnP drivers make (USB adapters).
const GUID VDL_COMPORT_INTERFACE = {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};
constexpr const wchar_t* VDL_WATCH_CLASS = L"VandrelDeviceWatch";

// A hidden top-level window on a thread of its own: it gets the broadcast
// of serial ports coming and going (DBT_DEVTYP_PORT, also for ports without
// PnP) and the notifications of the COM-port interface it registers.
class TVdlWindowWatch : public TVdlDevWatch {
public:
  static int32_t Start(uintptr_t AWnd, uint32_t AMessage, std::shared_ptr<TVdlDevWatch>& VWatch);
  ~TVdlWindowWatch() override;

private:
  TVdlWindowWatch(uintptr_t AWnd, uint32_t AMessage) : TVdlDevWatch(AWnd, AMessage) {}
  void Loop();
  static LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
  void Take(WPARAM AEvent, const DEV_BROADCAST_HDR* AHeader);

  std::thread m_oThread;
  std::mutex m_oStartMutex;  // guards the start's outcome below
  std::condition_variable m_oStarted;
  bool m_fStarted = false;
  DWORD m_nStartError = 0;
  HWND m_hWindow = nullptr;  // set by the thread before it reports its start
};

int32_t TVdlWindowWatch::Start(uintptr_t AWnd, uint32_t AMessage, std::shared_ptr<TVdlDevWatch>& VWatch) {
  std::shared_ptr<TVdlWindowWatch> pWatch;
  try {
    pWatch.reset(new TVdlWindowWatch(AWnd, AMessage));
    pWatch->m_oThread = std::thread(&TVdlWindowWatch::Loop, pWatch.get());
  } catch (const std::bad_alloc&) {
    return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: out of memory.");
  } catch (const std::system_error&) {
    return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: no thread.");
  }
  {
    std::unique_lock<std::mutex> oLock(pWatch->m_oStartMutex);
    pWatch->m_oStarted.wait(oLock, [&] { return pWatch->m_fStarted; });
    if (!pWatch->m_hWindow)
      return VdlFail(VDL_E_FAIL, "Cannot watch for devices: " + VdlWin32Text(pWatch->m_nStartError) + ".");
  }
  if (!pWatch->Register()) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: out of memory.");
  VdlLog(VDL_LOG_DEVICE, "watching serial ports");
  VWatch = std::move(pWatch);
  return 0;
}

TVdlWindowWatch::~TVdlWindowWatch() {
  if (m_hWindow) PostMessageW(m_hWindow, WM_CLOSE, 0, 0);
  if (m_oThread.joinable()) m_oThread.join();
}

LRESULT CALLBACK TVdlWindowWatch::WindowProc(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
  auto* pWatch = reinterpret_cast<TVdlWindowWatch*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  if (AMsg == WM_DEVICECHANGE && pWatch) {
    pWatch->Take(AWParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(ALParam));
    return TRUE;
  }
  if (AMsg == WM_CLOSE) {
    DestroyWindow(AWindow);
    return 0;
  }
  if (AMsg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(AWindow, AMsg, AWParam, ALParam);
}

void TVdlWindowWatch::Take(WPARAM AEvent, const DEV_BROADCAST_HDR* AHeader) {
  uint32_t nKind = 0;
  if (AEvent == DBT_DEVICEARRIVAL)
    nKind = VDL_DD_ARRIVED;
  else if (AEvent == DBT_DEVICEREMOVECOMPLETE)
    nKind = VDL_DD_REMOVED;
  else if (AEvent == DBT_DEVNODES_CHANGED)
    nKind = VDL_DD_CHANGED;
  else
    return;
  std::string sWhat;
  if (AHeader && AHeader->dbch_devicetype == DBT_DEVTYP_PORT)
    sWhat = VdlNarrow(reinterpret_cast<const DEV_BROADCAST_PORT_W*>(AHeader)->dbcp_name);
  else if (AHeader && AHeader->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
    sWhat = VdlNarrow(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(AHeader)->dbcc_name);
  else if (AHeader)
    return;  // a volume or another kind of device
  VdlLog(VDL_LOG_DEVICE, std::string("device ") + VdlDeviceChangeText(nKind) + (sWhat.empty() ? "" : " " + sWhat));
  Post(nKind);
}

void TVdlWindowWatch::Loop() {
  WNDCLASSEXW oClass{};
  oClass.cbSize = sizeof oClass;
  oClass.lpfnWndProc = &TVdlWindowWatch::WindowProc;
  oClass.hInstance = GetModuleHandleW(nullptr);
  oClass.lpszClassName = VDL_WATCH_CLASS;
  RegisterClassExW(&oClass);  // fails harmlessly once the class exists
  HWND hWindow =
      CreateWindowExW(0, VDL_WATCH_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, oClass.hInstance, nullptr);
  HDEVNOTIFY hNotify = nullptr;
  {
    std::lock_guard<std::mutex> oLock(m_oStartMutex);
    m_nStartError = hWindow ? 0 : GetLastError();
    if (hWindow) {
      SetWindowLongPtrW(hWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      DEV_BROADCAST_DEVICEINTERFACE_W oFilter{};
      oFilter.dbcc_size = sizeof oFilter;
      oFilter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
      oFilter.dbcc_classguid = VDL_COMPORT_INTERFACE;
      // Without it the broadcasts still come; the log tells.
      hNotify = RegisterDeviceNotificationW(hWindow, &oFilter, DEVICE_NOTIFY_WINDOW_HANDLE);
      if (!hNotify)
        VdlLog(VDL_LOG_ERROR, "cannot register for COM-port notifications: " + VdlWin32Text(GetLastError()));
    }
    m_hWindow = hWindow;
    m_fStarted = true;
    m_oStarted.notify_all();
  }
  if (!hWindow) return;
  MSG oMsg;
  while (GetMessageW(&oMsg, nullptr, 0, 0) > 0) DispatchMessageW(&oMsg);
  if (hNotify) UnregisterDeviceNotification(hNotify);
}

}  // namespace

int32_t VdlStartDevWatch(uintptr_t AWnd, uint32_t AMessage, std::shared_ptr<TVdlDevWatch>& VWatch) {
  return TVdlWindowWatch::Start(AWnd, AMessage, VWatch);
}
