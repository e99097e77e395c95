// The lookup of the numbered texts with tables of its own: the registry sorts
// whatever the order of registration, the provider replaces only what it has,
// and formatting of format texts that may come from a language file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uResStrings.h"

namespace {

enum { idFirst = 1, idSecond, idThird, idUnknown = 99 };

// Registered later numbers first, as a layer linked earlier may do.
const TResStringEntry g_aLaterTable[] = {{idThird, 30, "third"}};
const TResStringEntry g_aEarlierTable[] = {{idSecond, 20, "second"}, {idFirst, 10, "first"}};
const bool g_fLater = RegisterResStrings(g_aLaterTable);
const bool g_fEarlier = RegisterResStrings(g_aEarlierTable);

struct TProviderGuard {
  ~TProviderGuard() { SetResStringProvider(nullptr); }
};

TEST(ResStrings, RegistryIsInIncreasingNumberWhateverTheOrderOfRegistration) {
  ASSERT_TRUE(g_fLater && g_fEarlier);
  std::vector<int> numbers;
  for (const TResStringEntry& e : ResStringTable()) numbers.push_back(e.m_nNumber);
  EXPECT_EQ(numbers, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(ResStringNumber(idThird), 30);
  EXPECT_EQ(ResStringNumber(idUnknown), 0);
  EXPECT_EQ(BuiltinResString(idFirst), "first");
}

TEST(ResStrings, ProviderWinsWhileInstalledAndOnlyForTheTextsItHas) {
  TProviderGuard guard;
  SetResStringProvider([](int ANumber, std::string& VText) {
    if (ANumber != 20) return false;
    VText = "zweite";
    return true;
  });
  EXPECT_EQ(LoadResString(idSecond), "zweite");
  EXPECT_EQ(LoadResString(idFirst), "first");  // the provider has no text for it
  EXPECT_EQ(LoadResString(idUnknown), "");
  SetResStringProvider(nullptr);
  EXPECT_EQ(LoadResString(idSecond), "second");
}

struct TFormatCase {
  const char* format;
  std::string expected;
};

class FormatStrTest : public ::testing::TestWithParam<TFormatCase> {};

// Arguments: 42 and "COM3".
TEST_P(FormatStrTest, TakesArgumentsInOrderAndNeverPastThem) {
  EXPECT_EQ(FormatStr(GetParam().format, 42, std::string("COM3")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FormatStrTest,
    ::testing::Values(TFormatCase{"Error %d: %s", "Error 42: COM3"}, TFormatCase{"%5d|%-6s|", "   42|COM3  |"},
                      TFormatCase{"%x|%s", "2a|COM3"}, TFormatCase{"%.4X", "002A"}, TFormatCase{"100%% %d", "100% 42"},
                      // a translation with the wrong kinds or too many conversions gives nothing for them
                      TFormatCase{"%s %d", " "}, TFormatCase{"%d %s %d %s", "42 COM3  "},
                      // conversions that are not ours stay as written; a lone % at the end too
                      TFormatCase{"%n %p %d", "%n %p 42"}, TFormatCase{"%d %", "42 %"}));

TEST(FormatStr, WidthCannotOverrunTheBuffer) {
  const std::string s = FormatStr("%99999d", 1);
  EXPECT_LT(s.size(), 1024u);
  EXPECT_EQ(s.back(), ' ');  // cut, never past the buffer
}

}  // namespace
