// The settings folder below the configuration folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "uAppUtils.h"

namespace {

TEST(GetAppDataDirTest, CreatesWithParentsOnlyOnRequest) {
  TTempDir dir;
  const std::string cfg = dir.File("a/b/config");
  TScopedEnv xdg("XDG_CONFIG_HOME", cfg.c_str());
  const std::string expected = cfg + "/Veltrane/Pellox";

  EXPECT_EQ(GetAppDataDir(false), expected);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a")));

  EXPECT_EQ(GetAppDataDir(true), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(GetAppDataDir(true), expected);  // an existing folder is fine
}

TEST(GetAppDataDirTest, AFileInTheWayLeavesThePath) {
  TTempDir dir;
  WriteFile(dir.File("file"), "");
  const std::string cfg = dir.File("file/config");
  TScopedEnv xdg("XDG_CONFIG_HOME", cfg.c_str());
  EXPECT_EQ(GetAppDataDir(true), cfg + "/Veltrane/Pellox");
  EXPECT_FALSE(std::filesystem::exists(cfg));
}

}  // namespace
