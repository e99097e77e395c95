// The shipped language files keep the bytes that the program reads: no
// byte-order mark (so windows-1251), CRLF line ends, Russian in windows-1251
// and English in ASCII alone. An editor or a checkout that rewrites one (as
// UTF-8, or with LF) fails here, before a user sees garbled menus.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "uIniLanguage.h"

namespace {

struct TShippedCase {
  const char* m_sName;   // of the file Pellox-<name>.lng
  const char* m_sTitle;  // its [Global] Title, as the engine reads it
  bool m_fAsciiOnly;
};

std::string Shipped(const std::string& AName) {
  return std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-" + AName + ".lng";
}

}  // namespace

class ShippedEncodingTest : public ::testing::TestWithParam<TShippedCase> {};

TEST_P(ShippedEncodingTest, KeepsItsBytes) {
  const TShippedCase& c = GetParam();
  const std::string bytes = ReadFile(Shipped(c.m_sName));
  ASSERT_GT(bytes.size(), 2u);
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  EXPECT_TRUE(first != 0xEF && first != 0xFF && first != 0xFE) << "a byte-order mark";
  size_t lines = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line end without CR at byte " << i;
      ++lines;
    } else if (b == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a CR alone at byte " << i;
    } else if (c.m_fAsciiOnly) {
      ASSERT_TRUE(b >= 0x20 && b < 0x7F) << "not printable ASCII at byte " << i;
    }
  }
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_GT(lines, 100u);

  TLangInfo info;
  ASSERT_TRUE(ReadLangInfo(Shipped(c.m_sName), info));
  EXPECT_EQ(info.m_sTitle, c.m_sTitle);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedEncodingTest,
                         ::testing::Values(TShippedCase{"Russian", "Русский", false},
                                           TShippedCase{"English", "English", true}),
                         [](const ::testing::TestParamInfo<TShippedCase>& AInfo) { return AInfo.param.m_sName; });
