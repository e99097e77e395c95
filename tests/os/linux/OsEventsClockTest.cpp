// Waits and the tick count against the Linux clocks: a wait sleeps, and the
// tick count is CLOCK_MONOTONIC.

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "EventSet.h"

namespace {

double ThreadCpuSeconds() {
  rusage oUsage{};
  getrusage(RUSAGE_THREAD, &oUsage);
  return oUsage.ru_utime.tv_sec + oUsage.ru_stime.tv_sec + (oUsage.ru_utime.tv_usec + oUsage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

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
