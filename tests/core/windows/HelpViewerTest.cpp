// The system's help viewer: HtmlHelpW of HHCtrl.OCX, loaded once, released
// with its windows, and a plain false where it cannot show the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "HtmlHelp.h"
#include "TestSupport.h"

namespace {

class HelpViewerTest : public ::testing::Test {
protected:
  void TearDown() override { UnloadHtmlHelp(); }
};

TEST_F(HelpViewerTest, SystemViewerLoadsAndIsReleased) {
  ASSERT_TRUE(LoadHtmlHelp());
  EXPECT_TRUE(HtmlHelpLoaded());
  UnloadHtmlHelp();
  EXPECT_FALSE(HtmlHelpLoaded());
  // Loaded again after a release: the start of a second window in one run.
  EXPECT_TRUE(LoadHtmlHelp());
}

TEST_F(HelpViewerTest, MissingLibraryLeavesTheHelpUnavailable) {
  ASSERT_TRUE(LoadHtmlHelp());
  EXPECT_FALSE(LoadHtmlHelp("pellox-no-such-viewer.ocx"));
  EXPECT_FALSE(HtmlHelpLoaded());
  EXPECT_FALSE(ShowHelpInViewer(0, HELP_FIXTURE, ""));
}

TEST_F(HelpViewerTest, LibraryWithoutTheEntryIsRefused) {
  // A system library of another kind: found, but no HtmlHelpW.
  EXPECT_FALSE(LoadHtmlHelp("version.dll"));
  EXPECT_FALSE(HtmlHelpLoaded());
}

TEST_F(HelpViewerTest, MissingFileIsNotShown) {
  TTempDir dir;
  ASSERT_TRUE(LoadHtmlHelp());
  EXPECT_FALSE(ShowHelpInViewer(0, dir.File("Missing.chm"), ""));
  EXPECT_FALSE(ShowHelpInViewer(0, dir.File("Missing.chm"), "page.html#part"));
}

TEST_F(HelpViewerTest, ReaderOfTheFileIsTheViewer) {
  ASSERT_TRUE(LoadHtmlHelp());
  THelpObjects objects{{"/left-over", "x"}};
  EXPECT_FALSE(ReadHelpFile(HELP_FIXTURE, objects));
  EXPECT_TRUE(objects.empty());
}

}  // namespace
