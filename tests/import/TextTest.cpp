#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "uErrors.h"
#include "uUtils.h"

namespace {

struct TTokenCase {
  const char* text;
  std::vector<std::string> tokens;
};

class NextTokenTest : public testing::TestWithParam<TTokenCase> {};

TEST_P(NextTokenTest, SplitsAtTheSeparator) {
  std::vector<std::string> got;
  int pos = 1;
  while (pos > 0) {
    got.push_back(NextToken(GetParam().text, '-', pos));
    ASSERT_LE(got.size(), 10u);
  }
  EXPECT_EQ(got, GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(Table, NextTokenTest,
                         testing::Values(TTokenCase{"TfmMain-btnRead-Caption", {"TfmMain", "btnRead", "Caption"}},
                                         TTokenCase{"a-b-c", {"a", "b", "c"}}, TTokenCase{"a-b-", {"a", "b"}},
                                         TTokenCase{"a--b", {"a", "", "b"}}, TTokenCase{"-a", {"", "a"}},
                                         TTokenCase{"-", {""}}, TTokenCase{"abc", {"abc"}}, TTokenCase{"", {""}}));

TEST(NextTokenTest, MovesThePosition) {
  int pos = 1;
  EXPECT_EQ(NextToken("ab.cd", '.', pos), "ab");
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(NextToken("ab.cd", '.', pos), "cd");
  EXPECT_EQ(pos, 0);
  pos = 9;
  EXPECT_EQ(NextToken("ab.cd", '.', pos), "");
  EXPECT_EQ(pos, 0);
  pos = 0;
  EXPECT_THROW(NextToken("ab", '.', pos), EAssertionFailed);
}

struct TMaskCase {
  const char* mask;
  const char* text;
  bool match;
};

class MatchMaskTest : public testing::TestWithParam<TMaskCase> {};

TEST_P(MatchMaskTest, Matches) { EXPECT_EQ(MatchMask(GetParam().mask, GetParam().text), GetParam().match); }

INSTANTIATE_TEST_SUITE_P(
    Table, MatchMaskTest,
    testing::Values(TMaskCase{"*-caption", "TfmMain-Caption", true},
                    TMaskCase{"*-caption", "TfmMain-btnRead-Caption", false},  // the star never backtracks
                    TMaskCase{"*-*-caption", "TfmMain-btnRead-Caption", true},
                    TMaskCase{"*-*-caption", "TfmMain-btnRead-CaptionX", true},  // a matched beginning suffices
                    TMaskCase{"*-*-hint", "TfmMain-edtKey-Hint", true},
                    TMaskCase{"*-*-text", "TfmMain-edtKey-TextHint", true},
                    TMaskCase{"TfmAbout-labVersion-*", "tfmabout-LABVERSION-Caption", true},
                    TMaskCase{"TfmAbout-labVersion-*", "TfmAbout-labVersio", false},
                    TMaskCase{"*-caption", "", true},  // the empty text matches every mask
                    TMaskCase{"", "", true}, TMaskCase{"", "x", false}, TMaskCase{"*", "anything", true},
                    TMaskCase{"*x", "abc", false}, TMaskCase{"a?c", "abc", true}, TMaskCase{"a?c", "ac", false},
                    TMaskCase{"*?c", "abc", true},   // "?" keeps the star for the c
                    TMaskCase{"*?c", "cab", false},  // the jump starts after what "?" skipped
                    TMaskCase{"abc", "ab", false}, TMaskCase{"ab", "abc", true},
                    TMaskCase{"\xC3\xA9", "\xC3\x89", false},  // only ASCII letters ignore case
                    TMaskCase{"[", "{", false}));

struct TOutsideCase {
  const char* name;
  std::string text;
  size_t max;
  std::string shown;
};
void PrintTo(const TOutsideCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

class OutsideTextTest : public testing::TestWithParam<TOutsideCase> {};

TEST_P(OutsideTextTest, EscapesAndCuts) { EXPECT_EQ(OutsideText(GetParam().text, GetParam().max), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Table, OutsideTextTest,
    testing::Values(TOutsideCase{"plain", "https://h/p.zip", 200, "https://h/p.zip"},
                    TOutsideCase{"letters of other scripts stay", "Считыватель €", 200, "Считыватель €"},
                    TOutsideCase{"terminal escape", "a\x1b[2Jb", 200, "a\\x1B[2Jb"},
                    TOutsideCase{"forged line", "x\r\nNo updates.", 200, "x\\x0D\\x0ANo updates."},
                    TOutsideCase{"zero and delete", std::string("a\0b\x7f", 4), 200, "a\\x00b\\x7F"},
                    TOutsideCase{"C1 control",
                                 "a\xc2\x9b"
                                 "2J",
                                 200, "a\\u009B2J"},
                    TOutsideCase{"no UTF-8", "a\xff\xc3(\xed\xa0\x80", 200, "a\\xFF\\xC3(\\xED\\xA0\\x80"},
                    TOutsideCase{"overlong", "\xc0\xaf\xe0\x80\xaf", 200, "\\xC0\\xAF\\xE0\\x80\\xAF"},
                    TOutsideCase{"cut at the limit", "abcdef", 4, "abcd..."},
                    TOutsideCase{"exactly the limit", "abcd", 4, "abcd"},
                    TOutsideCase{"cut counts characters", "ééééé", 3, "ééé..."},
                    TOutsideCase{"long address", "https://h/" + std::string(90000, 'a'), 200,
                                 "https://h/" + std::string(190, 'a') + "..."}),
    [](const testing::TestParamInfo<TOutsideCase>& AInfo) {
      std::string name;
      for (const char c : std::string(AInfo.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
