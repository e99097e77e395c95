// Events, waits, the tick count and message receivers of platform/os.

#include "osEvents.h"
#include "osMessages.h"

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

class TEventSet {
public:
  explicit TEventSet(size_t ACount) {
    for (size_t i = 0; i < ACount; ++i) m_aEvents.push_back(OsCreateEvent());
  }
  ~TEventSet() {
    for (uintptr_t h : m_aEvents) OsCloseEvent(h);
  }
  uintptr_t operator[](size_t i) const { return m_aEvents[i]; }
  uint32_t Count() const { return static_cast<uint32_t>(m_aEvents.size()); }
  const uintptr_t* Data() const { return m_aEvents.data(); }

private:
  std::vector<uintptr_t> m_aEvents;
};

double ThreadCpuSeconds() {
  rusage oUsage{};
  getrusage(RUSAGE_THREAD, &oUsage);
  return oUsage.ru_utime.tv_sec + oUsage.ru_stime.tv_sec + (oUsage.ru_utime.tv_usec + oUsage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST(OsEvents, ManualResetStaysSetUntilReset) {
  TEventSet aEv(1);
  ASSERT_NE(aEv[0], 0u);
  EXPECT_EQ(OsWaitForEvent(aEv[0], 0), OS_WAIT_TIMEOUT);
  ASSERT_TRUE(OsSetEvent(aEv[0]));
  ASSERT_TRUE(OsSetEvent(aEv[0]));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(OsWaitForEvent(aEv[0], 0), OS_WAIT_OBJECT_0) << "a wait must not consume the event";
  ASSERT_TRUE(OsResetEvent(aEv[0]));
  EXPECT_EQ(OsWaitForEvent(aEv[0], 0), OS_WAIT_TIMEOUT);
  EXPECT_TRUE(OsResetEvent(aEv[0])) << "resetting a reset event succeeds";
}

TEST(OsEvents, WaitOnManyGivesTheIndexOfTheSetEvent) {
  TEventSet aEv(40);
  for (uint32_t nIndex : {0u, 1u, 17u, 39u}) {
    std::thread oSetter([&] { OsSetEvent(aEv[nIndex]); });
    EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 5000), OS_WAIT_OBJECT_0 + nIndex);
    oSetter.join();
    OsResetEvent(aEv[nIndex]);
  }
  // With several set, the lowest index wins, as on Windows.
  OsSetEvent(aEv[30]);
  OsSetEvent(aEv[5]);
  EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 0), OS_WAIT_OBJECT_0 + 5);
}

TEST(OsEvents, TimeoutReturnsAfterRoughlyTheTime) {
  TEventSet aEv(3);
  uint32_t nStart = OsGetTickCount();
  EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 150), OS_WAIT_TIMEOUT);
  uint32_t nElapsed = OsGetTickCount() - nStart;
  EXPECT_GE(nElapsed, 149u);
  EXPECT_LT(nElapsed, 10000u);
}

TEST(OsEvents, ClosedOrUnknownHandlesFail) {
  uintptr_t h = OsCreateEvent();
  ASSERT_NE(h, 0u);
  OsCloseEvent(h);
  EXPECT_FALSE(OsSetEvent(h));
  EXPECT_FALSE(OsResetEvent(h));
  EXPECT_EQ(OsWaitForEvent(h, 0), OS_WAIT_FAILED);
  EXPECT_EQ(OsWaitForEvent(0, 0), OS_WAIT_FAILED);
  TEventSet aEv(2);
  uintptr_t aMixed[] = {aEv[0], h, aEv[1]};
  EXPECT_EQ(OsWaitForEvents(3, aMixed, 0), OS_WAIT_FAILED);
  EXPECT_EQ(OsWaitForEvents(0, aMixed, 0), OS_WAIT_FAILED);
}

// Not a speed bound: a spinning wait would burn about a second of CPU time.
TEST(OsEvents, WaitDoesNotSpin) {
  TEventSet aEv(8);
  double fBefore = ThreadCpuSeconds();
  EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 1000), OS_WAIT_TIMEOUT);
  double fCpu = ThreadCpuSeconds() - fBefore;
  std::printf("CPU time of a 1 s wait on 8 events: %.6f s\n", fCpu);
  RecordProperty("wait_cpu_microseconds", static_cast<int>(fCpu * 1e6));
  EXPECT_LT(fCpu, 0.5);
}

TEST(OsEvents, TickCountFollowsTheMonotonicClockModulo2To32) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t nMs = uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
  uint32_t nTick = OsGetTickCount();
  EXPECT_LT(uint32_t(nTick - static_cast<uint32_t>(nMs)), 1000u);
}

TEST(OsMessages, PostReachesTheReceiverUntilItIsUnregistered) {
  std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> aGot;
  uintptr_t hWnd =
      OsRegisterReceiver([&](uint32_t AMsg, uintptr_t AW, intptr_t AL) { aGot.emplace_back(AMsg, AW, AL); });
  ASSERT_NE(hWnd, 0u);
  EXPECT_TRUE(OsPostMessage(hWnd, OS_WM_USER + 1, 7, -3));
  ASSERT_EQ(aGot.size(), 1u);
  EXPECT_EQ(aGot[0], std::make_tuple(OS_WM_USER + 1, uintptr_t(7), intptr_t(-3)));
  OsUnregisterReceiver(hWnd);
  EXPECT_FALSE(OsPostMessage(hWnd, OS_WM_USER + 1, 0, 0));
  EXPECT_EQ(aGot.size(), 1u);
}

// A window that unregisters must not be called any more once that returns,
// also when a post from another thread is under way at the time.
TEST(OsMessages, UnregisterWaitsForACallInProgress) {
  std::atomic<bool> fInside{false}, fRelease{false}, fDone{false};
  uintptr_t hWnd = OsRegisterReceiver([&](uint32_t, uintptr_t, intptr_t) {
    fInside = true;
    while (!fRelease) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fDone = true;
  });
  std::thread oPoster([&] { OsPostMessage(hWnd, OS_WM_USER + 1, 0, 0); });
  while (!fInside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<bool> fUnregistering{false};
  std::thread oReleaser([&] {
    while (!fUnregistering) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fRelease = true;
  });
  fUnregistering = true;
  OsUnregisterReceiver(hWnd);
  EXPECT_TRUE(fDone);
  oPoster.join();
  oReleaser.join();
}
