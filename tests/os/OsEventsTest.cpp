// Events, waits, the tick count and message receivers of platform/os.

#include "EventSet.h"
#include "osEvents.h"
#include "osMessages.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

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

// Windows waits on at most 64 handles at once; the contract has no such limit.
class OsEventsMany : public testing::TestWithParam<uint32_t> {};

TEST_P(OsEventsMany, WaitBeyond64GivesTheLowestSetIndex) {
  TEventSet aEv(200);
  const uint32_t nIndex = GetParam();
  std::thread oSetter([&] { OsSetEvent(aEv[nIndex]); });
  EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 10000), OS_WAIT_OBJECT_0 + nIndex);
  oSetter.join();
  // A lower one set as well wins, wherever the two lie.
  OsSetEvent(aEv[nIndex / 2]);
  EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 0), OS_WAIT_OBJECT_0 + nIndex / 2);
  OsResetEvent(aEv[nIndex]);
  OsResetEvent(aEv[nIndex / 2]);
  EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 100), OS_WAIT_TIMEOUT);
}

INSTANTIATE_TEST_SUITE_P(Indexes, OsEventsMany, testing::Values(1u, 62u, 63u, 64u, 125u, 126u, 199u));

TEST(OsEvents, ClosedHandleBeyond64Fails) {
  TEventSet aEv(100);
  std::vector<uintptr_t> aMixed(aEv.Data(), aEv.Data() + aEv.Count());
  uintptr_t h = OsCreateEvent();
  OsCloseEvent(h);
  aMixed[90] = h;
  EXPECT_EQ(OsWaitForEvents(static_cast<uint32_t>(aMixed.size()), aMixed.data(), 0), OS_WAIT_FAILED);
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
