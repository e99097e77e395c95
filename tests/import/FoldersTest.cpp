#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uAppUtils.h"
#include "uUtils.h"

namespace {

struct TTmpCase {
  const char* tmpdir;  // nullptr: unset
  const char* result;
};

class GetTempDirTest : public testing::TestWithParam<TTmpCase> {};

TEST_P(GetTempDirTest, FollowsTmpdir) {
  TScopedEnv env("TMPDIR", GetParam().tmpdir);
  EXPECT_EQ(GetTempDir(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Table, GetTempDirTest,
                         testing::Values(TTmpCase{"/var/tmp/me", "/var/tmp/me"},
                                         TTmpCase{"/var/tmp/me//", "/var/tmp/me"}, TTmpCase{nullptr, "/tmp"},
                                         TTmpCase{"", "/tmp"}, TTmpCase{"relative/tmp", "/tmp"}));

struct TFolderCase {
  const char* xdg;   // nullptr: unset
  const char* home;  // nullptr: unset
  const char* result;
};

class GetSpecialFolderTest : public testing::TestWithParam<TFolderCase> {};

TEST_P(GetSpecialFolderTest, AppDataIsTheConfigFolder) {
  TScopedEnv xdg("XDG_CONFIG_HOME", GetParam().xdg);
  TScopedEnv home("HOME", GetParam().home);
  EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), GetParam().result);
  EXPECT_EQ(GetAppDataDir(false), std::string(GetParam().result) + "/Veltrane/Pellox");
}

INSTANTIATE_TEST_SUITE_P(
    Table, GetSpecialFolderTest,
    testing::Values(TFolderCase{"/cfg", "/home/u", "/cfg"}, TFolderCase{"/cfg/", "/home/u", "/cfg"},
                    TFolderCase{nullptr, "/home/u", "/home/u/.config"}, TFolderCase{"", "/home/u/", "/home/u/.config"},
                    TFolderCase{"cfg", "/home/u", "/home/u/.config"}));  // a relative XDG_CONFIG_HOME is ignored

TEST(GetSpecialFolderTest, OtherFoldersAreEmpty) {
  EXPECT_EQ(GetSpecialFolder(5), "");
  EXPECT_EQ(GetSpecialFolder(-1), "");
}

}  // namespace
