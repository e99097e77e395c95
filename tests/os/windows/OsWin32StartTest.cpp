// Every program starts with the library search restricted: a library in the
// current folder (beside a document) does not load by its bare name.

#include "osWin32.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(OsWin32Start, LibraryInTheCurrentFolderDoesNotLoad) {
  const std::string folder = PELLOX_PLANTED_DIR;
  ASSERT_TRUE(::SetCurrentDirectoryW(OsWide(folder).c_str()));
  EXPECT_EQ(::LoadLibraryW(L"os_planted.dll"), nullptr);
  // By its full path it does: the library itself is sound.
  HMODULE planted = ::LoadLibraryW(OsWide(folder + "/os_planted.dll").c_str());
  ASSERT_NE(planted, nullptr);
  ::FreeLibrary(planted);
}

}  // namespace
