// The reader-sim program: announces its link, serves it, shows its key table
// on SIGUSR1, removes the link on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LanyxK1.h"
#include "TestSupport.h"

namespace {

struct TChild {
  pid_t m_nPid = -1;
  FILE* m_pOut = nullptr;
};

// AErrFile: where standard error goes; empty keeps the test's own.
TChild Spawn(std::vector<std::string> AArgs, const std::string& AErrFile = {}) {
  int fds[2];
  TChild c;
  if (pipe2(fds, O_CLOEXEC) != 0) return c;
  TChildStart start;
  AArgs.insert(AArgs.begin(), READER_SIM_PROGRAM);
  start.m_aArgv = AArgs;
  start.m_oIn = {};
  start.m_oOut = ChildFd(fds[1]);
  if (!AErrFile.empty()) start.m_oErr = {-1, AErrFile, O_WRONLY | O_CREAT | O_TRUNC};
  c.m_nPid = SpawnChild(start);
  close(fds[1]);
  c.m_pOut = fdopen(fds[0], "r");
  return c;
}

int WaitExit(pid_t APid) {
  int status = 0;
  if (waitpid(APid, &status, 0) != APid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SimProgramTest : public ::testing::Test {
protected:
  TTempDir m_oDir{"pellox-sim-"};
};

TEST_F(SimProgramTest, ServesTheLinkUntilTerminated) {
  const std::string link = m_oDir.File("reader");
  TChild c = Spawn({"--link", link, "--info", "02050000", "--no-pacing"});
  ASSERT_GT(c.m_nPid, 0);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, c.m_pOut), nullptr);
  EXPECT_EQ(std::string(line), link + "\n");
  uint32_t value = 0;
  EXPECT_EQ(ProbePort(link, 1, false, value), 0);
  EXPECT_EQ(value, 0x02050000u);
  kill(c.m_nPid, SIGTERM);
  EXPECT_EQ(WaitExit(c.m_nPid), 0);
  struct stat st;
  EXPECT_NE(lstat(link.c_str(), &st), 0);  // the link is gone
  std::fclose(c.m_pOut);
}

// A reader behind a slow adapter: its answer misses the probe's 500 ms.
TEST_F(SimProgramTest, AnswersLateAndTakesAHeader) {
  const std::string link = m_oDir.File("reader");
  TChild c = Spawn({"--link", link, "--no-pacing", "--delay", "600", "--answer-header", "07,2C"});
  ASSERT_GT(c.m_nPid, 0);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, c.m_pOut), nullptr);
  uint32_t value = 0;
  EXPECT_EQ(ProbePort(link, 1, false, value), RD_NO_ANSWER);
  ASSERT_EQ(OpenReaderPort(link, 1, false), 0);
  TBytes answer;
  EXPECT_EQ(Exchange(0x28, {}, 1, 3000, answer), 0);
  EXPECT_EQ(answer, (TBytes{0x55, 0x02, 0x01, 0x00, 0x01}));
  CloseReaderPort();
  kill(c.m_nPid, SIGTERM);
  EXPECT_EQ(WaitExit(c.m_nPid), 0);
  std::fclose(c.m_pOut);
}

TEST_F(SimProgramTest, PrintsItsKeyTableOnSigusr1) {
  const std::string link = m_oDir.File("reader"), err = m_oDir.File("stderr");
  TChild c = Spawn({"--link", link, "--no-pacing"}, err);
  ASSERT_GT(c.m_nPid, 0);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, c.m_pOut), nullptr);
  ASSERT_EQ(OpenReaderPort(link, 1, false), 0);
  EXPECT_EQ(RdWriteKey(15, true, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}), 0);
  CloseReaderPort();
  kill(c.m_nPid, SIGUSR1);
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFile(err).find("\n  16  00.00.00.00.00.00  01.23.45.67.89.AB\n") != std::string::npos;
  })) << ReadFile(err);
  EXPECT_NE(ReadFile(err).find("\n   1  00.00.00.00.00.00  00.00.00.00.00.00\n"), std::string::npos);
  kill(c.m_nPid, SIGTERM);  // the first SIGUSR1 did not end it
  EXPECT_EQ(WaitExit(c.m_nPid), 0);
  std::fclose(c.m_pOut);
}

TEST_F(SimProgramTest, RefusesBadArguments) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"--link", m_oDir.File("x"), "--info", "123"},
                                             {"--link", m_oDir.File("x"), "--status-for", "2A"},
                                             {"--link", m_oDir.File("x"), "--silent-commands", "2A,zz"},
                                             {"--link", m_oDir.File("x"), "--delay", "-5"},
                                             {"--link", m_oDir.File("x"), "--answer-header", "01"},
                                             {"--link", m_oDir.File("x"), "--frobnicate"}}) {
    TChild c = Spawn(args);
    ASSERT_GT(c.m_nPid, 0);
    EXPECT_EQ(WaitExit(c.m_nPid), 2) << (args.size() > 2 ? args[2] : "");
    std::fclose(c.m_pOut);
  }
}

// The COM port of the Windows build has no meaning here: refused, with the
// option that serves instead.
TEST_F(SimProgramTest, RefusesAComPortWithTheLinkInstead) {
  const std::string err = m_oDir.File("stderr");
  TChild c = Spawn({"--port", "COM12"}, err);
  ASSERT_GT(c.m_nPid, 0);
  EXPECT_EQ(WaitExit(c.m_nPid), 2);
  EXPECT_NE(ReadFile(err).find("reader-sim: --port serves a COM port of Windows; here the reader makes a pty: use "
                               "--link PATH\n"),
            std::string::npos)
      << ReadFile(err);
  std::fclose(c.m_pOut);
}

}  // namespace
