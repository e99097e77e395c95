// The full-text index of a help file: the words of the pages, in any script,
// found by the start of a word and ranked title first; a damaged index reads
// as none and never as a crash or a loop.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HtmlHelp.h"
#include "HtmlHelpIndex.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> Pages(const std::vector<THelpHit>& AHits) {
  std::vector<std::string> pages;
  for (const THelpHit& h : AHits) pages.push_back(h.m_sPage);
  return pages;
}

void PutDword(std::string& VData, size_t APos, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) VData[APos + i] = static_cast<char>((AValue >> (8 * i)) & 0xFF);
}

class HelpIndexTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadHtmlHelp());
    TTempDir dir("help-index");
    WriteFile(dir.File("f.chm"), ReadFile(HELP_FIXTURE));
    ASSERT_TRUE(ReadHelpFile(dir.File("f.chm"), s_aFile));
    UnloadHtmlHelp();
  }

  static THelpObjects s_aFile;
};

THelpObjects HelpIndexTest::s_aFile;

struct TSearch {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> pages;
};

class HelpIndexFindTest : public HelpIndexTest, public testing::WithParamInterface<TSearch> {};

TEST_P(HelpIndexFindTest, FindsThePagesThatHoldEveryWord) {
  for (const char* object : HELP_INDEX_OBJECTS) ASSERT_EQ(s_aFile.count(object), 1u) << object;
  THelpIndex index;
  ASSERT_TRUE(index.Read(s_aFile));
  EXPECT_EQ(Pages(index.Find(GetParam().words)), GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpIndexFindTest,
                         testing::Values(TSearch{"AWordOfTheText", {"busy"}, {"/sub/second.html"}},
                                         TSearch{"ACyrillicWord", {"занят"}, {"/sub/second.html"}},
                                         TSearch{"TheStartOfAWord", {"зан"}, {"/sub/second.html"}},
                                         TSearch{"YoAsYe", {"елка"}, {"/sub/second.html"}},
                                         TSearch{"AnotherFormOfTheWord", {"порта", "занятый"}, {"/sub/second.html"}},
                                         // In the title of one page and in the text of another: the title first.
                                         TSearch{"TitleFirst", {"second"}, {"/sub/second.html", "/index.html"}},
                                         TSearch{"EveryWord", {"port", "busy"}, {"/sub/second.html"}},
                                         TSearch{"NotTogether", {"busy", "mail"}, {}},
                                         TSearch{"NoSuchWord", {"dialout"}, {}}, TSearch{"NoWords", {}, {}}),
                         [](const testing::TestParamInfo<TSearch>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(HelpIndexTest, TellsTitleFromTextAndCounts) {
  THelpIndex index;
  ASSERT_TRUE(index.Read(s_aFile));
  const std::vector<THelpHit> hits = index.Find({"second"});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_TRUE(hits[0].m_fInTitle);
  EXPECT_FALSE(hits[1].m_fInTitle);
  // "Second page" in the title and in the heading.
  EXPECT_EQ(hits[0].m_nCount, 2u);
  EXPECT_EQ(hits[1].m_nCount, 1u);
}

struct TDamage {
  const char* name;
  void (*damage)(THelpObjects& VFile);
};

class DamagedHelpIndexTest : public HelpIndexTest, public testing::WithParamInterface<TDamage> {};

// Read as no index at all: the window then searches the titles.
TEST_P(DamagedHelpIndexTest, ReadsAsNone) {
  THelpObjects file = s_aFile;
  GetParam().damage(file);
  THelpIndex index;
  EXPECT_FALSE(index.Read(file));
  EXPECT_TRUE(index.Empty());
  EXPECT_TRUE(index.Find({"busy"}).empty());
}

std::string& Main(THelpObjects& VFile) { return VFile["/$FIftiMain"]; }
// The first (and only) leaf of the fixture's index: the root.
size_t Leaf(THelpObjects& VFile) {
  const std::string& m = Main(VFile);
  uint32_t root = 0;
  std::memcpy(&root, m.data() + 8, 4);
  return root;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedHelpIndexTest,
    testing::Values(TDamage{"NoIndex", [](THelpObjects& F) { F.erase("/$FIftiMain"); }},
                    TDamage{"NoPageTable", [](THelpObjects& F) { F.erase("/#TOPICS"); }},
                    TDamage{"HeaderOnly", [](THelpObjects& F) { Main(F).resize(0x400); }},
                    TDamage{"CutShort", [](THelpObjects& F) { Main(F).resize(Main(F).size() - 100); }},
                    TDamage{"OtherSignature", [](THelpObjects& F) { Main(F)[2] = 0x29; }},
                    TDamage{"OtherScale", [](THelpObjects& F) { Main(F)[0x1E] = 3; }},
                    TDamage{"NodeSizeZero", [](THelpObjects& F) { PutDword(Main(F), 0x2E, 0); }},
                    TDamage{"RootBeyondTheEnd", [](THelpObjects& F) { PutDword(Main(F), 8, 0xFFFFFF00); }},
                    TDamage{"DeeperThanTheFile", [](THelpObjects& F) { Main(F)[0x18] = 9; }},
                    TDamage{"FreeSpaceBeyondTheNode", [](THelpObjects& F) { Main(F)[Leaf(F) + 7] = 0x7F; }},
                    TDamage{"WordSharesMoreThanThePrevious", [](THelpObjects& F) { Main(F)[Leaf(F) + 9] = 40; }},
                    TDamage{"CodesBeyondTheEnd",
                            [](THelpObjects& F) {
                              // The first entry's codes: after its word, place byte and page count.
                              const size_t entry = Leaf(F) + 8, word = static_cast<uint8_t>(Main(F)[entry]);
                              PutDword(Main(F), entry + 1 + word + 2, 0xFFFFFFF0);
                            }}),
    [](const testing::TestParamInfo<TDamage>& AInfo) { return std::string(AInfo.param.name); });

// A leaf that names itself as the next one is read once.
TEST_F(HelpIndexTest, ALeafChainThatLoopsEnds) {
  THelpObjects file = s_aFile;
  PutDword(Main(file), Leaf(file), static_cast<uint32_t>(Leaf(file)));
  THelpIndex index;
  EXPECT_TRUE(index.Read(file));
  EXPECT_EQ(Pages(index.Find({"busy"})), std::vector<std::string>{"/sub/second.html"});
}

// A page number that the page table does not hold finds no page, and the others still do.
TEST_F(HelpIndexTest, APageTheTableLacksIsLeftOut) {
  THelpObjects file = s_aFile;
  file["/#TOPICS"].resize(16);  // the first page only
  THelpIndex index;
  ASSERT_TRUE(index.Read(file));
  EXPECT_TRUE(index.Find({"busy"}).empty());
  EXPECT_EQ(Pages(index.Find({"second"})), std::vector<std::string>{"/index.html"});
}

TEST(HelpWordStemTest, TakesTheEndingOffLongCyrillicWords) {
  const std::pair<const char*, const char*> kCases[] = {
      {"ключи", "ключ"}, {"считывателя", "считывател"}, {"настройки", "настройк"},
      {"порта", "порт"}, {"занятый", "занят"},          {"порт", "порт"},
      {"окно", "окно"},  {"ошибкой", "ошибк"},          {"dialout", "dialout"},
      {"busy", "busy"},  {"ааааааа", "аааа"},           {"портa", "портa"},  // the last letter Latin
  };
  for (const auto& [word, stem] : kCases) EXPECT_EQ(HelpWordStem(word), stem) << word;
}

TEST(HelpRankTest, TitleThenCountThenPage) {
  std::vector<THelpHit> hits = {
      {"/c.html", false, 9}, {"/b.html", true, 1}, {"/d.html", false, 9}, {"/a.html", true, 3}};
  RankHelpHits(hits);
  EXPECT_EQ(Pages(hits), (std::vector<std::string>{"/a.html", "/b.html", "/c.html", "/d.html"}));
}

}  // namespace
