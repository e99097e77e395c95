// The single-copy rule on Windows: the named mutex is the start-up lock, a
// hidden top-level window of the class of that name is the address that a
// second copy finds with FindWindowW, and the request is WM_COPYDATA, sent
// with a time limit so that a frozen copy cannot hold the second one.

#include "osSingleCopy.h"

#include "osWin32.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

HWND ToWindow(uintptr_t AHandle) { return reinterpret_cast<HWND>(AHandle); }

// The user of a process, to compare with ours; empty when it cannot be told.
std::vector<unsigned char> ProcessUser(HANDLE AProcess) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(AProcess, TOKEN_QUERY, &token)) return {};
  TOsHandle holder(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> info(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, info.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  const DWORD len = ::GetLengthSid(sid);
  const auto* p = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(p, p + len);
}

bool WindowIsUsers(HWND AWindow) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(AWindow, &pid);
  TOsHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return false;
  const std::vector<unsigned char> theirs = ProcessUser(process.Get());
  return !theirs.empty() && theirs == ProcessUser(::GetCurrentProcess());
}

}  // namespace

uintptr_t OsCreateMutex(const std::string& AName) {
  // An existing mutex opens as well (ERROR_ALREADY_EXISTS is no failure);
  // another object under the name fails.
  HANDLE h = ::CreateMutexW(nullptr, FALSE, OsWide(AName).c_str());
  if (!h) {
    OsFailWithLastError();
    return 0;
  }
  return reinterpret_cast<uintptr_t>(h);
}

bool OsWaitMutex(uintptr_t AMutex) {
  // An abandoned mutex (its holder died) is ours now all the same.
  const DWORD r = ::WaitForSingleObject(reinterpret_cast<HANDLE>(AMutex), INFINITE);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED || OsFailWithLastError();
}

void OsReleaseMutex(uintptr_t AMutex) { ::ReleaseMutex(reinterpret_cast<HANDLE>(AMutex)); }

void OsCloseMutex(uintptr_t AMutex) {
  ::ReleaseMutex(reinterpret_cast<HANDLE>(AMutex));  // fails harmlessly when not held
  ::CloseHandle(reinterpret_cast<HANDLE>(AMutex));
}

uintptr_t OsFindCopy(const std::string& AName) {
  HWND window = ::FindWindowW(OsWide(AName).c_str(), nullptr);
  if (!window || !WindowIsUsers(window)) {
    errno = window ? EACCES : ENOENT;
    return 0;
  }
  return reinterpret_cast<uintptr_t>(window);
}

bool OsSendCopyData(uintptr_t ACopy, const TOsCopyData& AData, uint32_t ATimeoutMs) {
  if (AData.cbData > OS_COPYDATA_MAX || (AData.cbData > 0 && AData.lpData == nullptr)) {
    errno = EINVAL;
    return false;
  }
  const HWND window = ToWindow(ACopy);
  // The copy that comes to the front may take the foreground from us.
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  ::AllowSetForegroundWindow(pid);
  COPYDATASTRUCT cds{};
  cds.dwData = AData.dwData;
  cds.cbData = AData.cbData;
  cds.lpData = const_cast<void*>(AData.lpData);
  DWORD_PTR handled = 0;
  ::SetLastError(ERROR_SUCCESS);
  if (::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            ATimeoutMs, &handled) == 0) {
    const DWORD err = ::GetLastError();
    // A hung window gives no error of its own.
    errno = err == ERROR_TIMEOUT || err == ERROR_SUCCESS ? ETIMEDOUT : ECONNRESET;
    return false;
  }
  if (handled != TRUE) errno = ECONNREFUSED;
  return handled == TRUE;
}

void OsCloseCopy(uintptr_t /*ACopy*/) {}  // a window handle is no handle of ours

struct TOsCopyServer::TImpl {
  std::wstring ClassName;
  HWND Window = nullptr;
  THandler Handler;
  bool Refusing = false;

  static LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
    if (AMsg != WM_COPYDATA) return ::DefWindowProcW(AWindow, AMsg, AWParam, ALParam);
    auto* self = reinterpret_cast<TImpl*>(::GetWindowLongPtrW(AWindow, GWLP_USERDATA));
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(ALParam);
    if (!self || self->Refusing || !cds || cds->cbData > OS_COPYDATA_MAX || (cds->cbData > 0 && !cds->lpData))
      return FALSE;
    // A copy of the block of our own, aligned and never empty; the sender's
    // stays valid only until we return.
    std::vector<char16_t> block(cds->cbData / 2 + 1, u'\0');
    if (cds->cbData > 0) std::memcpy(block.data(), cds->lpData, cds->cbData);
    TOsCopyData data;
    data.dwData = cds->dwData;
    data.cbData = cds->cbData;
    data.lpData = block.data();
    self->Handler(data);
    return TRUE;
  }
};

TOsCopyServer::TOsCopyServer() : m_pImpl(std::make_unique<TImpl>()) {}

TOsCopyServer::~TOsCopyServer() {
  if (m_pImpl->Window) ::DestroyWindow(m_pImpl->Window);
  if (!m_pImpl->ClassName.empty()) ::UnregisterClassW(m_pImpl->ClassName.c_str(), ::GetModuleHandleW(nullptr));
}

bool TOsCopyServer::Listen(const std::string& AName, THandler AHandler) {
  TImpl& d = *m_pImpl;
  const std::wstring name = OsWide(AName);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TImpl::WindowProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = name.c_str();
  if (!::RegisterClassExW(&wc)) return OsFailWithLastError();
  d.ClassName = name;
  // Top-level, so that FindWindowW finds it; never shown, not on the task bar.
  d.Window = ::CreateWindowExW(WS_EX_TOOLWINDOW, name.c_str(), name.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               wc.hInstance, nullptr);
  if (!d.Window) return OsFailWithLastError();
  d.Handler = std::move(AHandler);
  ::SetWindowLongPtrW(d.Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
  return true;
}

int TOsCopyServer::Fd() const { return -1; }

void TOsCopyServer::Dispatch() {
  // Requests sent meanwhile are handled inside the look at the queue.
  MSG msg;
  while (m_pImpl->Window && ::PeekMessageW(&msg, m_pImpl->Window, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

void TOsCopyServer::Refuse() { m_pImpl->Refusing = true; }
