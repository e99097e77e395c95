// ShellOpen and the exit status of xdg-open: a failure of xdg-open itself (no
// handler) is an error; one that keeps running is left to run, and is reaped
// when it ends, so that it never stays a zombie.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

class ShellStatusTest : public testing::Test {
protected:
  // An xdg-open of its own, first in PATH, that runs ABody.
  void FakeXdgOpen(const std::string& ABody) {
    std::filesystem::create_directory(m_oDir.File("bin"));
    WriteFile(m_oDir.File("bin/xdg-open"), "#!/bin/sh\n" + ABody + "\n");
    ::chmod(m_oDir.File("bin/xdg-open").c_str(), 0755);
  }

  TTempDir m_oDir;
  TScopedEnv m_oPath{"PATH", m_oDir.File("bin") + ":/usr/bin:/bin"};
};

struct TStatusCase {
  int m_nStatus;
  const char* m_sMeaning;
};

class XdgOpenFailureTest : public ShellStatusTest, public testing::WithParamInterface<TStatusCase> {};

TEST_P(XdgOpenFailureTest, IsRaisedWithWhatItMeans) {
  FakeXdgOpen("exit " + std::to_string(GetParam().m_nStatus));
  try {
    ShellOpen("https://www.veltrane.example/drivers", "", 0);
    FAIL() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Cannot open \"https://www.veltrane.example/drivers\": ") +
                                         GetParam().m_sMeaning + " (xdg-open, exit status " +
                                         std::to_string(GetParam().m_nStatus) + ").");
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, XdgOpenFailureTest,
                         testing::Values(TStatusCase{1, "error in command line syntax"},
                                         TStatusCase{2, "the file does not exist"},
                                         TStatusCase{3, "a required tool could not be found"},
                                         TStatusCase{4, "the action failed"}, TStatusCase{9, "it failed"}));

TEST_F(ShellStatusTest, SuccessIsNoError) {
  FakeXdgOpen("exit 0");
  EXPECT_NO_THROW(ShellOpen("mailto:support@veltrane.example", "", 0));
}

// State of a process from /proc; empty once it is gone.
std::string ProcessState(const std::string& APid) {
  std::ifstream stat("/proc/" + APid + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? std::string() : line.substr(close + 2, 1);
}

TEST_F(ShellStatusTest, AHandlerThatKeepsRunningIsLeftToRunAndReapedWhenItEnds) {
  const std::string pidFile = m_oDir.File("pid");
  FakeXdgOpen("echo $$ > '" + pidFile + ".part' && mv '" + pidFile + ".part' '" + pidFile + "'\nexec sleep 60");
  EXPECT_NO_THROW(ShellOpen("https://www.veltrane.example/", "", 0));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(pidFile); }));
  std::string pid = ReadFile(pidFile);
  pid.erase(pid.find_last_not_of("\n") + 1);
  EXPECT_NE(ProcessState(pid), "") << "the handler was stopped";
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
  EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid).empty(); }, std::chrono::seconds(10)))
      << "left as a zombie: state " << ProcessState(pid);
}

}  // namespace
