// Reading a help file through the library in a child process: a good file
// whole, a damaged one not at all, and never a crash of the reader's caller.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "HtmlHelp.h"
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "osIsolated.h"

namespace {

// The fixture's LZX control data with the window size put to 0, on which the
// library divides by zero when it unpacks the first page.
std::string WithBrokenDecompressor(std::string ABytes) {
  const size_t at = ABytes.find("LZXC");
  if (at == std::string::npos || ABytes.size() < at + 16) return {};
  for (size_t i = at + 12; i < at + 16; ++i) ABytes[i] = '\0';
  return ABytes;
}

std::string RandomBytes(size_t ACount) {
  std::mt19937 gen(11);
  std::string bytes(ACount, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

class HelpFileTest : public testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadHtmlHelp()); }
  static void TearDownTestSuite() { UnloadHtmlHelp(); }

  std::string Write(const std::string& ABytes) {
    const std::string path = m_oDir.File("Pellox.chm");
    WriteFile(path, ABytes);
    return path;
  }

  TTempDir m_oDir;
  const std::string m_sFixture = ReadFile(HELP_FIXTURE);
};

TEST_F(HelpFileTest, ReadsEveryObjectOfAGoodFile) {
  ASSERT_FALSE(m_sFixture.empty());
  THelpObjects objects;
  ASSERT_TRUE(ReadHelpFile(Write(m_sFixture), objects));
  for (const char* path :
       {"/#SYSTEM", "/index.html", "/sub/second.html", "/links.html", "/style.css", "/images/dot.png", "/Fixture.hhc"})
    EXPECT_EQ(objects.count(path), 1u) << path;
  EXPECT_EQ(objects["/style.css"], "h1 { color: #204a87; }\n");
  EXPECT_EQ(objects["/images/dot.png"].substr(1, 3), "PNG");
  THelpSystem system;
  ASSERT_TRUE(ParseHelpSystem(objects["/#SYSTEM"], system));
  EXPECT_EQ(system.m_sDefaultTopic, "index.html");
  EXPECT_EQ(system.m_sTitle, "Fixture Help");
  EXPECT_EQ(system.m_sContentsFile, "Fixture.hhc");
}

struct TDamage {
  const char* name;
  std::string (*make)(const std::string& AGood);
};

class DamagedHelpFileTest : public HelpFileTest, public testing::WithParamInterface<TDamage> {};

TEST_P(DamagedHelpFileTest, GivesNothing) {
  const std::string bytes = GetParam().make(m_sFixture);
  ASSERT_FALSE(bytes.empty());
  THelpObjects objects;
  objects["/left over"] = "x";
  EXPECT_FALSE(ReadHelpFile(Write(bytes), objects));
  EXPECT_TRUE(objects.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedHelpFileTest,
    testing::Values(TDamage{"CutInHalf", [](const std::string& A) { return A.substr(0, A.size() / 2); }},
                    TDamage{"RandomBytes", [](const std::string& A) { return RandomBytes(A.size()); }},
                    TDamage{"HeaderOnly", [](const std::string& A) { return A.substr(0, 96); }},
                    TDamage{"CrashesTheLibrary", [](const std::string& A) { return WithBrokenDecompressor(A); }}),
    [](const testing::TestParamInfo<TDamage>& AInfo) { return std::string(AInfo.param.name); });

struct TOtherKind {
  const char* name;
  bool (*make)(const std::string& APath);
};

class OtherKindOfHelpFileTest : public HelpFileTest, public testing::WithParamInterface<TOtherKind> {};

// Refused before the library looks at it: nothing blocks or loops in the child.
TEST_P(OtherKindOfHelpFileTest, GivesNothing) {
  const std::string path = m_oDir.File("Pellox.chm");
  ASSERT_TRUE(GetParam().make(path));
  THelpObjects objects;
  EXPECT_FALSE(ReadHelpFile(path, objects));
  EXPECT_TRUE(objects.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OtherKindOfHelpFileTest,
    testing::Values(
        TOtherKind{"Fifo", [](const std::string& P) { return ::mkfifo(P.c_str(), 0600) == 0; }},
        TOtherKind{"SymlinkLoop", [](const std::string& P) { return ::symlink(P.c_str(), P.c_str()) == 0; }},
        TOtherKind{"Folder", [](const std::string& P) { return ::mkdir(P.c_str(), 0700) == 0; }},
        TOtherKind{"Empty", [](const std::string& P) { return MakeSparseFile(P, 0); }},
        TOtherKind{"AboveTheLimit", [](const std::string& P) { return MakeSparseFile(P, MAX_HELP_FILE_BYTES + 1); }}),
    [](const testing::TestParamInfo<TOtherKind>& AInfo) { return std::string(AInfo.param.name); });

TEST(HelpFileTimeTest, GrowsWithTheFileFromHalfASecond) {
  EXPECT_EQ(ReadHelpTimeoutMs(0), 500);
  EXPECT_EQ(ReadHelpTimeoutMs(4u << 20), 1524);
  EXPECT_EQ(ReadHelpTimeoutMs(uint64_t(1) << 40), ReadHelpTimeoutMs(MAX_HELP_FILE_BYTES))
      << "bounded by the size limit";
}

TEST_F(HelpFileTest, MissingFileOrLibraryGivesNothing) {
  THelpObjects objects;
  EXPECT_FALSE(ReadHelpFile(m_oDir.File("missing.chm"), objects));
  EXPECT_FALSE(LoadHtmlHelp("libchm-not-there.so.1"));
  EXPECT_FALSE(HtmlHelpLoaded());
  EXPECT_FALSE(ReadHelpFile(Write(m_sFixture), objects));
  // A library without the entry points counts as missing too.
  EXPECT_FALSE(LoadHtmlHelp("libz.so.1"));
  ASSERT_TRUE(LoadHtmlHelp());
  EXPECT_TRUE(ReadHelpFile(Write(m_sFixture), objects));
}

struct TChildCase {
  const char* name;
  int (*work)(int AFd);
  bool ok;
  const char* output;
  int timeoutMs = 10000;
};

class IsolatedRunTest : public testing::TestWithParam<TChildCase> {};

TEST_P(IsolatedRunTest, TakesTheOutputOfAChildThatEndsWell) {
  std::string out = "old";
  EXPECT_EQ(osRunIsolated(GetParam().work, 64, GetParam().timeoutMs, out), GetParam().ok);
  EXPECT_EQ(out, GetParam().output);
}

int Writes(int AFd) { return ::write(AFd, "done", 4) == 4 ? 0 : 1; }
int WritesThenFails(int AFd) { return Writes(AFd) == 0 ? 3 : 1; }
int WritesThenCrashes(int AFd) {
  Writes(AFd);
  std::signal(SIGSEGV, SIG_DFL);
  std::raise(SIGSEGV);
  return 0;
}
int WritesTooMuch(int AFd) {
  const std::string big(65, 'x');
  return ::write(AFd, big.data(), big.size()) > 0 ? 0 : 1;
}
int Throws(int) { throw std::runtime_error("thrown in the child"); }
int Hangs(int AFd) {
  Writes(AFd);
  for (;;) ::pause();
}

INSTANTIATE_TEST_SUITE_P(Table, IsolatedRunTest,
                         testing::Values(TChildCase{"Writes", Writes, true, "done"},
                                         TChildCase{"Fails", WritesThenFails, false, ""},
                                         TChildCase{"Crashes", WritesThenCrashes, false, ""},
                                         TChildCase{"WritesTooMuch", WritesTooMuch, false, ""},
                                         TChildCase{"Throws", Throws, false, ""},
                                         TChildCase{"Hangs", Hangs, false, "", 300}),
                         [](const testing::TestParamInfo<TChildCase>& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
