// A running copy that is stopped (SIGSTOP) still accepts connections but
// never answers: the request of a new copy gives up after its time-out. And
// without a private XDG_RUNTIME_DIR the runtime folder lies in the user's own
// cache folder, where no other user can make it first.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "ChildRun.h"
#include "TestSupport.h"
#include "osSingleCopy.h"

namespace {

constexpr const char* kName = "Pellox";

// A copy that listens and then stops itself, as a frozen program would.
class TFrozenCopy {
public:
  TFrozenCopy() {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_nPid = fork();
    if (m_nPid == 0) {
      TOsCopyServer server;
      if (!server.Listen(kName, [](const TOsCopyData&) {})) _exit(1);
      (void)!write(ready[1], "L", 1);
      raise(SIGSTOP);
      for (;;) {
        pollfd p{server.Fd(), POLLIN, 0};
        if (poll(&p, 1, -1) > 0) server.Dispatch();
      }
    }
    close(ready[1]);
    char c = 0;
    m_fListening = read(ready[0], &c, 1) == 1 && c == 'L';
    close(ready[0]);
  }
  ~TFrozenCopy() {
    if (m_nPid <= 0) return;
    kill(m_nPid, SIGKILL);
    waitpid(m_nPid, nullptr, 0);
  }
  TFrozenCopy(const TFrozenCopy&) = delete;
  TFrozenCopy& operator=(const TFrozenCopy&) = delete;

  bool Listening() const { return m_fListening; }

private:
  pid_t m_nPid = -1;
  bool m_fListening = false;
};

class FrozenCopyTest : public testing::Test {
protected:
  TTempDir m_oDir{"pellox-frozen-"};
  TScopedEnv m_oRuntime{"XDG_RUNTIME_DIR", m_oDir.Path()};
};

TEST_F(FrozenCopyTest, RequestGivesUpAfterItsTimeOut) {
  TFrozenCopy frozen;
  ASSERT_TRUE(frozen.Listening());
  // The sender runs in a child, so that a request without a time-out fails
  // the test instead of hanging it.
  TChildRun run = RunInChild(
      [](int AReport) {
        uintptr_t copy = OsFindCopy(kName);
        if (copy == 0) return 2;
        std::array<char16_t, 261> block{};
        TOsCopyData data;
        data.dwData = 1;
        data.cbData = sizeof block;
        data.lpData = block.data();
        const bool handled = OsSendCopyData(copy, data, 500);
        ReportText(AReport, handled ? "handled" : errno == ETIMEDOUT ? "timed out" : "failed");
        OsCloseCopy(copy);
        return 0;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(run.m_nCode, 0);
  EXPECT_EQ(run.m_sReport, "timed out");
}

mode_t ModeOf(const std::string& APath) {
  struct stat st {};
  EXPECT_EQ(lstat(APath.c_str(), &st), 0) << APath;
  return st.st_mode & 07777;
}

struct TFallbackCase {
  const char* m_sName;
  bool m_fRuntimeOpenToOthers;  // else no XDG_RUNTIME_DIR at all
};
void PrintTo(const TFallbackCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class RuntimeFallbackTest : public testing::TestWithParam<TFallbackCase> {};

TEST_P(RuntimeFallbackTest, IsInTheUsersOwnCacheFolder) {
  TTempDir dir{"pellox-cache-"};
  const std::string shared = dir.File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
  TScopedEnv runtime("XDG_RUNTIME_DIR", GetParam().m_fRuntimeOpenToOthers ? shared.c_str() : nullptr);
  TScopedEnv cache("XDG_CACHE_HOME", dir.File("cache"));
  EXPECT_EQ(OsRuntimeDir(), dir.File("cache/Veltrane/Pellox"));
  for (const char* folder : {"cache", "cache/Veltrane", "cache/Veltrane/Pellox"})
    EXPECT_EQ(ModeOf(dir.File(folder)), 0700u) << folder;
  // The start-up lock and the request channel live there.
  uintptr_t mutex = OsCreateMutex(kName);
  ASSERT_NE(mutex, 0u);
  OsCloseMutex(mutex);
  EXPECT_EQ(ModeOf(dir.File("cache/Veltrane/Pellox/Pellox.lock")), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Runtime, RuntimeFallbackTest,
                         testing::Values(TFallbackCase{"Unset", false}, TFallbackCase{"OpenToOthers", true}),
                         [](const testing::TestParamInfo<TFallbackCase>& AInfo) {
                           return std::string(AInfo.param.m_sName);
                         });

TEST(RuntimeFallback, CacheFolderFollowsTheHomeFolder) {
  TTempDir dir{"pellox-home-"};
  TScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  TScopedEnv cache("XDG_CACHE_HOME", nullptr);
  TScopedEnv home("HOME", dir.Path());
  EXPECT_EQ(OsRuntimeDir(), dir.File(".cache/Veltrane/Pellox"));
}

}  // namespace
