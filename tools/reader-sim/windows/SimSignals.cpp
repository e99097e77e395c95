// Ctrl+C, the console's close and the session's end end the program;
// Ctrl+Break asks for the key table (Windows has no SIGUSR1).
#include "SimSignals.h"

#include <windows.h>

#include <atomic>

namespace readersim {

namespace {

HANDLE g_hSignal = nullptr;  // auto reset: one wake per signal
std::atomic<bool> g_fEnd{false};
std::atomic<int> g_nKeyTables{0};

BOOL WINAPI OnConsoleEvent(DWORD AEvent) {
  switch (AEvent) {
    case CTRL_BREAK_EVENT: ++g_nKeyTables; break;
    case CTRL_C_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: g_fEnd = true; break;
    default: return FALSE;
  }
  SetEvent(g_hSignal);
  // After the close and the session's end the system ends the process once
  // this returns: the wait gives the program time to end in order (its exit
  // ends the wait).
  if (AEvent == CTRL_CLOSE_EVENT || AEvent == CTRL_LOGOFF_EVENT || AEvent == CTRL_SHUTDOWN_EVENT) Sleep(10000);
  return TRUE;
}

}  // namespace

void TakeEndSignals() {
  g_hSignal = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WaitForEnd(const std::function<void()>& AOnKeyTable) {
  while (WaitForSingleObject(g_hSignal, INFINITE) == WAIT_OBJECT_0) {
    for (; g_nKeyTables > 0; --g_nKeyTables) AOnKeyTable();
    if (g_fEnd) return;
  }
}

}  // namespace readersim
