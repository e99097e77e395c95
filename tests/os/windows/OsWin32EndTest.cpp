// The end of the session reaches a program as SIGTERM on its descriptor: the
// hidden window takes WM_QUERYENDSESSION (and lets the session end) and
// WM_ENDSESSION, as the system sends them to every top-level window.

#include "osEndSignals.h"
#include "osWin32.h"

#include <winsock2.h>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// This process's window: every program of the same desktop (the suite's
// others beside this one) has a window of that class.
HWND OwnSessionWindow() {
  for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, L"PelloxEndSession", nullptr));) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == ::GetCurrentProcessId()) return w;
  }
  return nullptr;
}

HWND SessionWindowWithin(DWORD ADeadlineMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (HWND w = OwnSessionWindow()) return w;
    if (::GetTickCount() - start > ADeadlineMs) return nullptr;
    ::Sleep(10);  // polls for the window of the session thread
  }
}

bool ReadableWithin(int AFd, long ATimeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(AFd), &set);
  timeval tv{ATimeoutMs / 1000, (ATimeoutMs % 1000) * 1000};
  return ::select(0, &set, nullptr, nullptr, &tv) == 1;
}

TEST(OsWin32End, EndOfTheSessionIsSigterm) {
  const int fd = OsCatchEndSignals();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OsCatchEndSignals(), fd);  // once
  EXPECT_EQ(OsTakeEndSignal(), 0);
  const HWND window = SessionWindowWithin(30000);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_FALSE(ReadableWithin(fd, 0)) << "asking is no end yet";
  // WM_ENDSESSION holds its sender until the program has ended: posted here.
  ASSERT_TRUE(::PostMessageW(window, WM_ENDSESSION, TRUE, 0));
  ASSERT_TRUE(ReadableWithin(fd, 30000));
  EXPECT_EQ(OsTakeEndSignal(), SIGTERM);
  EXPECT_EQ(OsTakeEndSignal(), 0);
  EXPECT_EQ(OsSignalExitCode(SIGTERM), 143);
}

}  // namespace
