// The ends of a program from outside on Windows: Ctrl+C and Ctrl+Break of its
// console (as SIGINT), the closing of that console and the end of the session
// (as SIGTERM). The session's end reaches every top-level window as
// WM_QUERYENDSESSION and WM_ENDSESSION: a hidden window of our own, on a
// thread of its own, takes them, so that a program without windows (the
// command line) hears it as well. Each is written as one byte into a loopback
// socket pair, whose reading end is the descriptor: an event loop watches a
// socket as it watches a descriptor on Linux.
//
// After the console's close and WM_ENDSESSION the system ends the process as
// soon as the handler returns: the handler waits a while, so that the program
// can end in order meanwhile (its exit ends the wait).

#include "osEndSignals.h"

#include <winsock2.h>

#include "osWin32.h"

#include <csignal>
#include <mutex>
#include <thread>

namespace {

SOCKET g_hRead = INVALID_SOCKET;
SOCKET g_hWrite = INVALID_SOCKET;
// How long the end of a session or of the console waits for the program.
constexpr DWORD kEndWaitMs = 20000;

void Raise(int ASignal) {
  const char nByte = static_cast<char>(ASignal);
  ::send(g_hWrite, &nByte, 1, 0);  // a full socket already says that one came
}

// The end of the process ends this wait; the program's own end is the answer.
void WaitForTheEnd() { ::Sleep(kEndWaitMs); }

BOOL WINAPI OnConsoleEvent(DWORD AEvent) {
  switch (AEvent) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: Raise(SIGINT); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Raise(SIGTERM);
      WaitForTheEnd();
      return TRUE;
    default: return FALSE;
  }
}

LRESULT CALLBACK SessionWindowProc(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
  switch (AMsg) {
    case WM_QUERYENDSESSION: return TRUE;  // the program asks nothing: it ends in order
    case WM_ENDSESSION:
      if (AWParam) {
        Raise(SIGTERM);
        WaitForTheEnd();
      }
      return 0;
    default: return ::DefWindowProcW(AWindow, AMsg, AWParam, ALParam);
  }
}

void RunSessionWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SessionWindowProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PelloxEndSession";
  ::RegisterClassExW(&wc);
  // Top-level and never shown: message-only windows get no broadcasts.
  if (!::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                         nullptr))
    return;
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
}

// A connected pair of loopback sockets; false when Winsock cannot make one.
bool MakeSocketPair() {
  WSADATA wsa;
  if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && ::listen(listener, 1) == 0;
  SOCKET writer = ok ? ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET;
  ok = writer != INVALID_SOCKET && ::connect(writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  SOCKET reader = ok ? ::accept(listener, nullptr, nullptr) : INVALID_SOCKET;
  ::closesocket(listener);
  u_long nonBlocking = 1;
  if (reader == INVALID_SOCKET || ::ioctlsocket(reader, FIONBIO, &nonBlocking) != 0) {
    if (reader != INVALID_SOCKET) ::closesocket(reader);
    if (writer != INVALID_SOCKET) ::closesocket(writer);
    return false;
  }
  // Not handed to started programs.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(reader), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(reinterpret_cast<HANDLE>(writer), HANDLE_FLAG_INHERIT, 0);
  g_hRead = reader;
  g_hWrite = writer;
  return true;
}

}  // namespace

int OsCatchEndSignals() {
  static std::once_flag s_oOnce;
  std::call_once(s_oOnce, [] {
    if (!MakeSocketPair()) return;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    std::thread(RunSessionWindow).detach();
  });
  return g_hRead == INVALID_SOCKET ? -1 : static_cast<int>(g_hRead);
}

int OsTakeEndSignal() {
  char nByte = 0;
  return g_hRead != INVALID_SOCKET && ::recv(g_hRead, &nByte, 1, 0) == 1 ? static_cast<unsigned char>(nByte) : 0;
}

int OsWaitEndSignal() {
  for (;;) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(g_hRead, &set);
    if (::select(0, &set, nullptr, nullptr, nullptr) == SOCKET_ERROR) return 0;
    if (int nSignal = OsTakeEndSignal()) return nSignal;
  }
}
