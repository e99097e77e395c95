// Waits on Windows sleep in the system's wait, also when more than 64 events
// take helper threads, and the tick count is the system's.

#include "osWin32.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "EventSet.h"

namespace {

// The CPU time of this process, in seconds: the helper threads of a wide wait count too.
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

class OsWin32Events : public testing::TestWithParam<uint32_t> {};

// Not a speed bound: a spinning wait burns a good part of the second (under
// Wine about a third of it in this process, the rest in its server), a
// sleeping one next to nothing.
TEST_P(OsWin32Events, WaitDoesNotSpin) {
  TEventSet aEv(GetParam());
  const double fBefore = ProcessCpuSeconds();
  EXPECT_EQ(OsWaitForEvents(aEv.Count(), aEv.Data(), 1000), OS_WAIT_TIMEOUT);
  const double fCpu = ProcessCpuSeconds() - fBefore;
  std::printf("CPU time of a 1 s wait on %u events: %.6f s\n", GetParam(), fCpu);
  EXPECT_LT(fCpu, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Counts, OsWin32Events, testing::Values(8u, 64u, 300u));

TEST(OsWin32Events, TickCountIsTheSystems) {
  const uint32_t nTick = OsGetTickCount();
  EXPECT_LT(static_cast<uint32_t>(::GetTickCount() - nTick), 1000u);
}

}  // namespace
