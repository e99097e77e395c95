// The command line of pellox-cli: options anywhere, arguments counted per command.
#include <gtest/gtest.h>

#include "cliArgs.h"

namespace {

struct TArgsCase {
  std::vector<std::string> m_aArgv;
  bool m_fValid;
  std::string m_sCommand;
  std::vector<std::string> m_aArgs;
};

class CliArgsTest : public ::testing::TestWithParam<TArgsCase> {};

TEST_P(CliArgsTest, ParsesOrRejects) {
  const TArgsCase& c = GetParam();
  if (!c.m_fValid) {
    EXPECT_THROW(ParseCliArgs(c.m_aArgv), ECliUsage);
    return;
  }
  const TCliArgs a = ParseCliArgs(c.m_aArgv);
  EXPECT_EQ(a.m_sCommand, c.m_sCommand);
  EXPECT_EQ(a.m_aArgs, c.m_aArgs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliArgsTest,
    ::testing::Values(
        TArgsCase{{"ports"}, true, "ports", {}}, TArgsCase{{"--json", "probe", "auto"}, true, "probe", {"auto"}},
        TArgsCase{{"read", "/dev/ttyUSB0", "-o", "a.rcf"}, true, "read", {"/dev/ttyUSB0"}},
        TArgsCase{{"set-key", "p", "A1B2C3D4E5F6", "3", "--one-stop-bit"}, true, "set-key", {"p", "A1B2C3D4E5F6", "3"}},
        TArgsCase{{"show", "--", "-odd.rcf"}, true, "show", {"-odd.rcf"}},
        TArgsCase{{"set-key", "p", "A1B2C3D4E5F6", "-1"}, true, "set-key", {"p", "A1B2C3D4E5F6", "-1"}},
        TArgsCase{{"apply", "a.rcf"}, true, "apply", {"a.rcf"}},
        TArgsCase{{"apply", "a.rcf", "p1", "--keys", "p2"}, true, "apply", {"a.rcf", "p1", "p2"}},
        TArgsCase{{"apply"}, false, "", {}}, TArgsCase{{"write-keys", "p", "a.rcf", "--keys"}, false, "", {}},
        TArgsCase{{}, false, "", {}}, TArgsCase{{"frobnicate"}, false, "", {}}, TArgsCase{{"probe"}, false, "", {}},
        TArgsCase{{"write", "p"}, false, "", {}}, TArgsCase{{"show", "a.rcf", "b.rcf"}, false, "", {}},
        TArgsCase{{"write", "p", "a.rcf", "-o", "b.rcf"}, false, "", {}}, TArgsCase{{"ports", "--log"}, false, "", {}},
        TArgsCase{{"ports", "--colour"}, false, "", {}}));

TEST(CliArgs, OptionsAndTheirValues) {
  const TCliArgs a = ParseCliArgs(
      {"--log=/tmp/x.log", "read", "--lang", "de.lng", "auto", "--one-stop-bit", "-o", "out.rcf", "--json"});
  EXPECT_EQ(a.m_sLog, "/tmp/x.log");
  EXPECT_EQ(a.m_sLang, "de.lng");
  EXPECT_EQ(a.m_sOutput, "out.rcf");
  EXPECT_FALSE(a.m_fTwoStopBits);
  EXPECT_TRUE(a.m_fJson);
  EXPECT_TRUE(ParseCliArgs({"ports"}).m_fTwoStopBits);
}

TEST(CliArgs, WhatApplyWritesBesideTheConfiguration) {
  const TCliArgs plain = ParseCliArgs({"apply", "a.rcf"});
  EXPECT_FALSE(plain.m_fKeys);
  EXPECT_FALSE(plain.m_fCodeKey);
  const TCliArgs all = ParseCliArgs({"--code-key", "apply", "a.rcf", "--keys"});
  EXPECT_TRUE(all.m_fKeys);
  EXPECT_TRUE(all.m_fCodeKey);
}

TEST(CliArgs, HelpAndVersionNeedNoCommand) {
  EXPECT_TRUE(ParseCliArgs({"--help"}).m_fHelp);
  EXPECT_TRUE(ParseCliArgs({"--version"}).m_fVersion);
  EXPECT_NE(CliUsage().find("write-keys PORT FILE.rcf"), std::string::npos);
}

}  // namespace
