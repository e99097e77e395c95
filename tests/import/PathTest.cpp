#include <gtest/gtest.h>

#include "uPaths.h"
#include "uUtils.h"

namespace {

struct TTitleCase {
  const char* path;
  const char* title;
};

class ExtractFileTitleTest : public testing::TestWithParam<TTitleCase> {};

TEST_P(ExtractFileTitleTest, CutsFolderAndExtension) { EXPECT_EQ(ExtractFileTitle(GetParam().path), GetParam().title); }

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractFileTitleTest,
    testing::Values(TTitleCase{"/opt/Program Files/Pellox.exe", "Pellox"}, TTitleCase{"/usr/bin/Pellox", "Pellox"},
                    TTitleCase{"/dir/name.ext", "name"}, TTitleCase{"/dir.d/name", "name"}, TTitleCase{"a.b.c", "a.b"},
                    TTitleCase{"name", "name"}, TTitleCase{"name.", "name"}, TTitleCase{"/dir/", ""},
                    TTitleCase{"/dir/.hidden", ""},
                    TTitleCase{"c:name.ext", "c:name"},  // ":" is an ordinary file-name character here
                    TTitleCase{"", ""}));

struct TCombineCase {
  const char* rel;
  const char* base;
  const char* combined;
};

class CombinePathTest : public testing::TestWithParam<TCombineCase> {};

TEST_P(CombinePathTest, JoinsAndCanonicalizes) {
  EXPECT_EQ(CombinePath(GetParam().rel, GetParam().base), GetParam().combined);
}

INSTANTIATE_TEST_SUITE_P(Table, CombinePathTest,
                         testing::Values(TCombineCase{"b", "/a", "/a/b"}, TCombineCase{"b", "/a/", "/a/b"},
                                         TCombineCase{"../x", "/a/b", "/a/x"}, TCombineCase{"./x/./y", "/a", "/a/x/y"},
                                         TCombineCase{"../../../x", "/a", "/x"},  // nothing above the root
                                         TCombineCase{"x//y", "/a", "/a/x/y"}, TCombineCase{"x/", "/a", "/a/x/"},
                                         TCombineCase{"", "/a", "/a/"}, TCombineCase{"x/..", "/a", "/a"},
                                         TCombineCase{"..", "/", "/"}, TCombineCase{"..", "a", "."},
                                         TCombineCase{"../../x", "a",
                                                      "../x"},  // a relative base keeps what it cannot resolve
                                         TCombineCase{"x", "", "/x"}));

struct TExpandCase {
  const char* path;
  const char* base;
  const char* expanded;
};

class ExpandRelativePathTest : public testing::TestWithParam<TExpandCase> {};

TEST_P(ExpandRelativePathTest, AnchorsRelativePaths) {
  EXPECT_EQ(ExpandRelativePath(GetParam().path, GetParam().base), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpandRelativePathTest,
    testing::Values(TExpandCase{"Pellox-Russian.lng", "/opt/pellox/Languages",
                                "/opt/pellox/Languages/Pellox-Russian.lng"},
                    TExpandCase{"../Pellox-Russian.lng", "/opt/pellox/Languages", "/opt/pellox/Pellox-Russian.lng"},
                    TExpandCase{"/abs/../x.lng", "/opt", "/abs/../x.lng"},  // absolute paths stay as they are
                    TExpandCase{"", "/opt", "/opt/"}));

// The program takes paths apart at "/": a path of the system's own form (a
// document that Explorer names) reaches it with "/" between its folders.
TEST(ProgramPaths, SystemSeparatorsBecomeSlashes) {
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  const std::string native = "C:" + sep + "Мария" + sep + "вход.rcf";
  const std::string path = Utf8FromPath(PathFromUtf8(native));
  EXPECT_EQ(path, "C:/Мария/вход.rcf");
  EXPECT_EQ(ExtractFileTitle(path), "вход");
}

}  // namespace
