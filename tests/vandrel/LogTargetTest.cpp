// Where the debug log cannot go: a missing folder, a folder, a FIFO, a device
// or a disk that takes nothing more. VDL_SetLog fails at once with a text
// that names the file and the reason; the library goes on without a log.
// Each start runs in a child, so that one that would block fails the test
// instead of hanging it.

#include <gtest/gtest.h>
#include <string>

#include "ChildRun.h"
#include "LogTargets.h"
#include "TestSupport.h"
#include "Vandrel.h"
#include "vdlText.h"

namespace {

class LogTargetTest : public testing::TestWithParam<TLogTarget> {};

// "<result>|<error text>" of VDL_SetLog in a child.
std::string StartLogInChild(const std::string& APath, bool AFullDisk) {
  TChildRun run = RunInChild([&](int AReport) {
    if (AFullDisk) FailFileWrites();
    char16_t path[4096];
    if (!VdlUtf8ToUtf16(APath, path, 4096)) return 2;
    const int32_t result = VDL_SetLog(0, path, 0xFFFFFFFF);
    ReportText(AReport, std::to_string(result) + "|" + (result < 0 ? VDL_GetErrorText(result) : ""));
    return 0;
  });
  return run.m_nCode == 0 ? run.m_sReport : "hung or crashed";
}

TEST_P(LogTargetTest, IsRefusedAtOnceWithTheReason) {
  TTempDir dir;
  const std::string path = GetParam().m_fnMake(dir);
  const std::string verb = GetParam().m_fFullDisk ? "write" : "open";
  EXPECT_EQ(
      StartLogInChild(path, GetParam().m_fFullDisk),
      std::to_string(VDL_E_FAIL) + "|Cannot " + verb + " the log file " + path + ": " + GetParam().m_sReason + ".");
}

INSTANTIATE_TEST_SUITE_P(Targets, LogTargetTest, testing::ValuesIn(LogTargets()), LogTargetName);

TEST(LogTarget, AFailedStartLeavesNoLogRunning) {
  TTempDir dir;
  const std::u16string bad = u"/nonexistent-folder/Pellox.log";
  EXPECT_EQ(VDL_SetLog(0, bad.c_str(), 0xFFFFFFFF), VDL_E_FAIL);
  char16_t good[256];
  ASSERT_TRUE(VdlUtf8ToUtf16(dir.File("Pellox.log"), good, 256));
  ASSERT_EQ(VDL_SetLog(0, good, 0xFFFFFFFF), 0);
  EXPECT_NE(ReadFile(dir.File("Pellox.log")).find("log started"), std::string::npos);
  EXPECT_EQ(VDL_SetLog(0, nullptr, 0), 0);
}

}  // namespace
