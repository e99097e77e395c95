// The virtual reader's line on Windows: a COM port it opens (one end of a
// null-modem pair such as com0com's), 9600 8N1 without flow control. Input
// is awaited with an overlapped read of one byte beside the wake event; the
// rest is taken as far as the driver holds it.
#include "SimLine.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "ReaderSim.h"

namespace readersim {

namespace {

std::wstring Wide(const std::string& AText) {
  std::wstring s(AText.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), s.data(),
                                    static_cast<int>(s.size()));
  s.resize(n > 0 ? n : 0);
  return s;
}

std::string ErrorText(DWORD AError) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, AError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s;
  if (n) {
    const int len = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    s.resize(len > 0 ? len : 0);
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), s.data(), len, nullptr, nullptr);
    LocalFree(text);
  }
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s.empty() ? "error " + std::to_string(AError) : s;
}

[[noreturn]] void Fail(const std::string& AWhat) { throw std::runtime_error(AWhat + ": " + ErrorText(GetLastError())); }

DWORD WaitMs(int64_t AUs) {
  const int64_t ms = (AUs + 999) / 1000;
  return ms <= 0 ? 0 : static_cast<DWORD>(std::min<int64_t>(ms, INFINITE - 1));
}

}  // namespace

int64_t NowUs() {
  static const int64_t s_nFrequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<int64_t>(c.QuadPart) / s_nFrequency * 1000000 +
         static_cast<int64_t>(c.QuadPart) % s_nFrequency * 1000000 / s_nFrequency;
}

// Sleep's steps are coarse: the pacing keeps to its times on average, since
// each byte's time is counted from the first and a late byte goes at once.
void SleepUntilUs(int64_t AUs) {
  for (int64_t now; (now = NowUs()) < AUs;) Sleep(WaitMs(AUs - now));
}

std::string SystemUsage(const std::string& AOptions) {
  return "usage: reader-sim --port COMn [options]\n"
         "  --port COMn            the COM port served: one end of a null-modem pair (com0com)\n" +
         AOptions + "Ctrl+Break prints the key table on standard error; Ctrl+C ends.\n";
}

bool CheckLineOptions(const TReaderSimOptions& AOptions, std::string& VError) {
  if (!AOptions.m_sLink.empty()) {
    VError = "--link makes a pty, which Windows has not: serve one end of a null-modem pair with --port COMn";
    return false;
  }
  if (AOptions.m_sPort.empty()) {
    VError = "--port COMn is required";
    return false;
  }
  return true;
}

struct TSimLine::TImpl {
  std::string m_sPath;
  HANDLE m_hPort = INVALID_HANDLE_VALUE;
  HANDLE m_hWake = nullptr;  // manual reset, never reset: every later wait ends at once
  HANDLE m_hRead = nullptr, m_hWrite = nullptr;
  OVERLAPPED m_oRead{};
  uint8_t m_nByte = 0;
  bool m_fReadPending = false, m_fHaveByte = false;

  ~TImpl() {
    Close();
    for (HANDLE h : {m_hWake, m_hRead, m_hWrite})
      if (h) CloseHandle(h);
  }

  void Close() {
    if (m_hPort == INVALID_HANDLE_VALUE) return;
    if (m_fReadPending) {
      DWORD done = 0;
      CancelIoEx(m_hPort, &m_oRead);
      GetOverlappedResult(m_hPort, &m_oRead, &done, TRUE);
      m_fReadPending = false;
    }
    CloseHandle(m_hPort);
    m_hPort = INVALID_HANDLE_VALUE;
    m_fHaveByte = false;
  }

  void Open(const std::string& AName) {
    m_sPath = AName;
    if (!(m_hWake = CreateEventW(nullptr, TRUE, FALSE, nullptr)) ||
        !(m_hRead = CreateEventW(nullptr, TRUE, FALSE, nullptr)) ||
        !(m_hWrite = CreateEventW(nullptr, TRUE, FALSE, nullptr)))
      Fail("CreateEvent");
    // "COM12" and "\\.\COM12" name the same port; the device namespace also
    // reaches the ports above COM9.
    const std::wstring device = AName.rfind("\\\\", 0) == 0 ? Wide(AName) : L"\\\\.\\" + Wide(AName);
    m_hPort = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                          nullptr);
    if (m_hPort == INVALID_HANDLE_VALUE) Fail("open " + AName);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_hPort, &dcb)) Fail("GetCommState " + AName);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = dcb.fInX = dcb.fErrorChar = dcb.fNull = dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(m_hPort, &dcb)) Fail("SetCommState " + AName);
    // No timeouts: a read waits for every byte it asks for, and the line asks
    // only for one, or for what the driver holds.
    COMMTIMEOUTS timeouts{};
    if (!SetCommTimeouts(m_hPort, &timeouts)) Fail("SetCommTimeouts " + AName);
    PurgeComm(m_hPort, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    m_oRead.hEvent = m_hRead;
  }

  DWORD Waiting() {
    DWORD errors = 0;
    COMSTAT stat{};
    return ClearCommError(m_hPort, &errors, &stat) ? stat.cbInQue : 0;
  }
};

TSimLine::TSimLine(const TReaderSimOptions& AOptions) : m_pImpl(new TImpl) { m_pImpl->Open(AOptions.m_sPort); }

TSimLine::~TSimLine() = default;

const std::string& TSimLine::Path() const { return m_pImpl->m_sPath; }
const std::string& TSimLine::SlavePath() const { return m_pImpl->m_sPath; }
bool TSimLine::IsOpen() const { return m_pImpl->m_hPort != INVALID_HANDLE_VALUE; }

TSimLine::TEvent TSimLine::Wait(int ATimeoutMs) {
  TImpl& L = *m_pImpl;
  const DWORD ms = ATimeoutMs < 0 ? INFINITE : static_cast<DWORD>(ATimeoutMs);
  if (!IsOpen()) return WaitForSingleObject(L.m_hWake, ms) == WAIT_TIMEOUT ? TEvent::Quiet : TEvent::Wake;
  if (!L.m_fReadPending) {
    if (WaitForSingleObject(L.m_hWake, 0) == WAIT_OBJECT_0) return TEvent::Wake;
    if (L.m_fHaveByte || L.Waiting()) return TEvent::Input;
    ResetEvent(L.m_hRead);
    DWORD done = 0;
    if (ReadFile(L.m_hPort, &L.m_nByte, 1, &done, &L.m_oRead)) {
      L.m_fHaveByte = done == 1;
      return L.m_fHaveByte ? TEvent::Input : TEvent::Failed;
    }
    if (GetLastError() != ERROR_IO_PENDING) return TEvent::Failed;
    L.m_fReadPending = true;
  }
  HANDLE waits[2] = {L.m_hWake, L.m_hRead};
  switch (WaitForMultipleObjects(2, waits, FALSE, ms)) {
    case WAIT_OBJECT_0 + 1: {
      DWORD done = 0;
      const bool ok = GetOverlappedResult(L.m_hPort, &L.m_oRead, &done, FALSE);
      L.m_fReadPending = false;
      L.m_fHaveByte = ok && done == 1;
      return L.m_fHaveByte ? TEvent::Input : TEvent::Failed;
    }
    case WAIT_TIMEOUT: return TEvent::Quiet;
    default: return TEvent::Wake;  // a wait that fails ends the service as well
  }
}

bool TSimLine::SleepUnlessWoken(int64_t AUs) {
  for (int64_t now; (now = NowUs()) < AUs;)
    if (WaitForSingleObject(m_pImpl->m_hWake, WaitMs(AUs - now)) != WAIT_TIMEOUT) return false;
  return true;
}

ptrdiff_t TSimLine::Read(uint8_t* ABuf, size_t AMax) {
  TImpl& L = *m_pImpl;
  if (!IsOpen() || L.m_fReadPending || AMax == 0) return 0;
  size_t n = 0;
  if (L.m_fHaveByte) {
    ABuf[n++] = L.m_nByte;
    L.m_fHaveByte = false;
  }
  // No more than the driver holds, so that the read ends at once (Wine waits
  // for the whole count whatever the timeouts say).
  const DWORD want = static_cast<DWORD>(std::min<size_t>(AMax - n, L.Waiting()));
  if (want == 0) return static_cast<ptrdiff_t>(n);
  OVERLAPPED o{};
  o.hEvent = L.m_hWrite;  // the writes use it too, never at the same time
  ResetEvent(o.hEvent);
  DWORD done = 0;
  if (!ReadFile(L.m_hPort, ABuf + n, want, &done, &o) &&
      (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(L.m_hPort, &o, &done, TRUE)))
    return n ? static_cast<ptrdiff_t>(n) : -1;
  return static_cast<ptrdiff_t>(n + done);
}

ptrdiff_t TSimLine::Write(const uint8_t* AData, size_t ACount) {
  TImpl& L = *m_pImpl;
  if (!IsOpen()) return -1;
  OVERLAPPED o{};
  o.hEvent = L.m_hWrite;
  ResetEvent(o.hEvent);
  DWORD done = 0;
  const DWORD count = static_cast<DWORD>(std::min<size_t>(ACount, MAXDWORD));
  if (WriteFile(L.m_hPort, AData, count, &done, &o)) return done == 0 ? -1 : static_cast<ptrdiff_t>(done);
  if (GetLastError() != ERROR_IO_PENDING) return -1;
  // A driver may hold a write while no one reads the other end: the wake
  // ends it, so that Stop never waits for a client.
  HANDLE waits[2] = {L.m_hWake, L.m_hWrite};
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) CancelIoEx(L.m_hPort, &o);
  if (!GetOverlappedResult(L.m_hPort, &o, &done, TRUE) || done == 0) return -1;
  return static_cast<ptrdiff_t>(done);
}

void TSimLine::HangUp() { m_pImpl->Close(); }

void TSimLine::Wake() { SetEvent(m_pImpl->m_hWake); }

}  // namespace readersim
