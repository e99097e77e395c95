// The update check on Windows: WinHTTP with the system's certificate store
// (no list of authorities of our own; the options' CA file is not used), and
// the installer started with its silent switches.

#include "uUpdateSystem.h"

// clang-format off
#include <windows.h>
#include <shlwapi.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uErrors.h"

namespace {

constexpr size_t READ_SIZE = 64 * 1024;
constexpr size_t PENDING_LIMIT = 1024 * 1024;  // bytes read ahead of the sink at most

std::wstring Wide(const std::string& AText) {
  if (AText.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const wchar_t* AText, size_t ALength) {
  if (ALength == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, AText, static_cast<int>(ALength), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, AText, static_cast<int>(ALength), text.data(), n, nullptr, nullptr);
  return text;
}

// The system's text for a WinHTTP or system error, with its number.
std::string ErrorText(DWORD ACode) {
  HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  if (winhttp && ACode >= WINHTTP_ERROR_BASE && ACode <= WINHTTP_ERROR_LAST) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(flags, winhttp, ACode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = buffer ? Utf8(buffer, n) : std::string();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return (text.empty() ? "WinHTTP error" : text) + " (" + std::to_string(ACode) + ")";
}

std::wstring QueryText(HINTERNET ARequest, DWORD AInfo) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(ARequest, AInfo, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(ARequest, AInfo, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
    return {};
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

// What the reading thread and the caller's thread share. WinHTTP's calls
// block, so they run on a thread of their own while the caller's thread
// gives the sink its ticks; a transfer given up is cancelled by closing its
// request, and the thread ends by itself.
struct TTransferState {
  std::mutex m_oLock;
  std::condition_variable m_oChanged;
  HINTERNET m_hSession = nullptr, m_hConnect = nullptr, m_hRequest = nullptr;
  bool m_fHeaders = false;  // the status and headers below are in
  long m_nStatus = 0;
  uint64_t m_nLength = 0;
  std::string m_sLocation;
  std::vector<char> m_aPending;  // body bytes that the sink has not had yet
  bool m_fDone = false;
  DWORD m_nError = 0;  // what ended the transfer early
  bool m_fGivenUp = false;

  ~TTransferState() { CloseAll(); }

  void CloseAll() {
    for (HINTERNET* h : {&m_hRequest, &m_hConnect, &m_hSession})
      if (*h) {
        WinHttpCloseHandle(*h);
        *h = nullptr;
      }
  }
};

// The reading thread: the request, the answer's headers, its body.
void Receive(const std::shared_ptr<TTransferState>& AState) {
  TTransferState& s = *AState;
  const HINTERNET request = s.m_hRequest;
  auto finish = [&](DWORD AError) {
    std::lock_guard<std::mutex> lock(s.m_oLock);
    if (!s.m_fGivenUp) s.m_nError = AError;
    s.m_fDone = true;
    s.m_oChanged.notify_all();
  };
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request, nullptr))
    return finish(GetLastError());
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX))
    return finish(GetLastError());
  const std::wstring length = QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  const std::wstring location = QueryText(request, WINHTTP_QUERY_LOCATION);
  {
    std::lock_guard<std::mutex> lock(s.m_oLock);
    s.m_nStatus = static_cast<long>(status);
    s.m_nLength = length.empty() ? 0 : std::wcstoull(length.c_str(), nullptr, 10);
    s.m_sLocation = Utf8(location.data(), location.size());
    s.m_fHeaders = true;
    s.m_oChanged.notify_all();
  }
  std::vector<char> buffer(READ_SIZE);
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got))
      return finish(GetLastError());
    std::unique_lock<std::mutex> lock(s.m_oLock);
    if (got == 0 || s.m_fGivenUp) break;
    s.m_aPending.insert(s.m_aPending.end(), buffer.data(), buffer.data() + got);
    s.m_oChanged.notify_all();
    s.m_oChanged.wait(lock, [&] { return s.m_aPending.size() < PENDING_LIMIT || s.m_fGivenUp; });
  }
  finish(0);
}

class TTransfer {
public:
  TTransfer(TFetchSink& ASink, uint16_t APort) : m_oSink(ASink), m_pState(std::make_shared<TTransferState>()) {
    const std::wstring url = Wide(m_oSink.Url());
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) Fail(GetLastError());
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                                std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    TTransferState& s = *m_pState;
    s.m_hSession =
        WinHttpOpen(L"Pellox", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!s.m_hSession) Fail(GetLastError());
    const int connectMs = UPDATE_CONNECT_SECONDS * 1000, stallMs = UPDATE_STALL_SECONDS * 1000;
    WinHttpSetTimeouts(s.m_hSession, connectMs, connectMs, stallMs, stallMs);
    // TLS 1.2 at least; a system without 1.3 refuses the pair.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(s.m_hSession, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
      if (!WinHttpSetOption(s.m_hSession, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
        Fail(GetLastError());
    }
    s.m_hConnect = WinHttpConnect(s.m_hSession, host.c_str(), APort != 0 ? APort : parts.nPort, 0);
    if (!s.m_hConnect) Fail(GetLastError());
    s.m_hRequest = WinHttpOpenRequest(s.m_hConnect, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!s.m_hRequest) Fail(GetLastError());
    // A redirect is ours to follow; the chain and the name are checked as
    // WinHTTP always does, no check is switched off.
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    if (!WinHttpSetOption(s.m_hRequest, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features))
      Fail(GetLastError());
  }

  ~TTransfer() {
    if (!m_fStarted) return;  // the state closes its handles itself
    std::lock_guard<std::mutex> lock(m_pState->m_oLock);
    if (m_pState->m_fDone) return;
    // Cancels the reading thread's call; the thread then ends by itself.
    m_pState->m_fGivenUp = true;
    WinHttpCloseHandle(m_pState->m_hRequest);
    m_pState->m_hRequest = nullptr;
    m_pState->m_oChanged.notify_all();
  }
  TTransfer(const TTransfer&) = delete;
  TTransfer& operator=(const TTransfer&) = delete;

  TFetchAnswer Run() {
    TTransferState& s = *m_pState;
    std::thread(Receive, m_pState).detach();
    m_fStarted = true;
    bool headers = false;
    std::vector<char> piece;
    std::unique_lock<std::mutex> lock(s.m_oLock);
    for (;;) {
      s.m_oChanged.wait_for(lock, std::chrono::milliseconds(UPDATE_TICK_MS),
                            [&] { return s.m_fDone || !s.m_aPending.empty() || (s.m_fHeaders && !headers); });
      const bool headersNow = s.m_fHeaders && !headers;
      piece.swap(s.m_aPending);
      const bool done = s.m_fDone;
      s.m_oChanged.notify_all();
      lock.unlock();
      if (headersNow) {
        headers = true;
        m_oSink.Headers(s.m_nStatus, s.m_nLength);
      }
      if (!piece.empty() && !m_oSink.Body(piece.data(), piece.size())) break;
      piece.clear();
      if (done) break;
      m_oSink.Tick();
      lock.lock();
    }
    // A body that the sink refused ends the transfer with no error of the
    // client's: the sink tells why, or the status does.
    lock.lock();
    const DWORD error = s.m_fDone ? s.m_nError : 0;
    lock.unlock();
    m_oSink.Finish(error ? ErrorText(error) : std::string());
    // The status and the location were written before the headers' flag.
    return {s.m_nStatus, s.m_sLocation};
  }

private:
  TFetchSink& m_oSink;
  std::shared_ptr<TTransferState> m_pState;
  bool m_fStarted = false;

  [[noreturn]] void Fail(DWORD ACode) const { m_oSink.Fail(ErrorText(ACode)); }
};

}  // namespace

TFetchAnswer FetchOnce(TFetchSink& ASink, uint16_t APort) {
  TTransfer transfer(ASink, APort);
  return transfer.Run();
}

std::string ResolveUrl(const std::string& ABase, const std::string& ALocation) {
  if (ALocation.empty()) return {};
  const std::wstring base = Wide(ABase), location = Wide(ALocation);
  std::wstring out(2 * (base.size() + location.size()) + 16, L'\0');
  DWORD size = static_cast<DWORD>(out.size());
  HRESULT rc = UrlCombineW(base.c_str(), location.c_str(), out.data(), &size, 0);
  if (rc == E_POINTER) {  // too small; size is what it takes
    out.resize(size + 1);
    size = static_cast<DWORD>(out.size());
    rc = UrlCombineW(base.c_str(), location.c_str(), out.data(), &size, 0);
  }
  return rc == S_OK ? Utf8(out.data(), size) : std::string();
}

void StartInstaller(const std::string& APath, const TUpdateSettings& ASettings) {
  std::string path = APath;
  std::replace(path.begin(), path.end(), '/', '\\');
  ASettings.m_oShellOpen(path, "/SP- /SILENT", 0);
}
