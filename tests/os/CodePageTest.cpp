// Code pages: windows-1251 both ways, UTF-16 both byte orders, the fits test.

#include <gtest/gtest.h>

#include "osCodePage.h"

namespace {

TEST(CodePage, AnsiRoundTripOfEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string text = OsDecodeText(TTextEncoding::Ansi, all);
  std::string back;
  ASSERT_TRUE(OsEncodeText(TTextEncoding::Ansi, text, back));
  EXPECT_EQ(back, all);
  EXPECT_TRUE(OsFitsAnsi(text));
}

TEST(CodePage, AnsiDecodesCyrillicAndTheUndefinedByte) {
  EXPECT_EQ(OsDecodeText(TTextEncoding::Ansi, "\xC0\xFF\xA8\xB8\x88"), "АяЁё€");
  EXPECT_EQ(OsDecodeText(TTextEncoding::Ansi, "a\x98z"), "a\xC2\x98z");
  EXPECT_EQ(OsDecodeText(TTextEncoding::None, "\xC0"), "А");
}

struct TFitCase {
  const char* m_sText;
  bool m_fFits;
};

class CodePageFits : public testing::TestWithParam<TFitCase> {};

TEST_P(CodePageFits, Table) { EXPECT_EQ(OsFitsAnsi(GetParam().m_sText), GetParam().m_fFits) << GetParam().m_sText; }

INSTANTIATE_TEST_SUITE_P(Texts, CodePageFits,
                         testing::Values(TFitCase{"", true}, TFitCase{"plain ascii", true},
                                         TFitCase{"Привет, мир", true}, TFitCase{"№ € «»", true},
                                         TFitCase{"用户", false}, TFitCase{"ü", false},
                                         TFitCase{"\xC2\x81", false},  // a C1 control that 1251 defines as Ѓ
                                         TFitCase{"\xFF", false},      // not UTF-8
                                         TFitCase{"\xD0", false},      // cut sequence
                                         TFitCase{"\xEF\xBF\xBD", false}));

TEST(CodePage, Utf16BothOrders) {
  const std::string text = "Aя用😀";
  std::string le, be;
  ASSERT_TRUE(OsEncodeText(TTextEncoding::Utf16LE, text, le));
  ASSERT_TRUE(OsEncodeText(TTextEncoding::Utf16BE, text, be));
  EXPECT_EQ(le, std::string("A\0\x4F\x04\x28\x75\x3D\xD8\x00\xDE", 10));
  EXPECT_EQ(be, std::string("\0A\x04\x4F\x75\x28\xD8\x3D\xDE\x00", 10));
  EXPECT_EQ(OsDecodeText(TTextEncoding::Utf16LE, le), text);
  EXPECT_EQ(OsDecodeText(TTextEncoding::Utf16BE, be), text);
}

TEST(CodePage, BrokenInputNeverFails) {
  // An unpaired surrogate and an odd trailing byte.
  EXPECT_EQ(OsDecodeText(TTextEncoding::Utf16LE, std::string("A\0\x00\xD8", 4) + "B"), "A\xEF\xBF\xBD\xEF\xBF\xBD");
  std::string le;
  ASSERT_TRUE(OsEncodeText(TTextEncoding::Utf16LE, "a\xFFz", le));
  EXPECT_EQ(le, std::string("a\0\xFD\xFFz\0", 6));
  EXPECT_EQ(OsDecodeText(TTextEncoding::Utf8, "\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodePage, Preambles) {
  EXPECT_EQ(OsEncodingPreamble(TTextEncoding::Utf8), "\xEF\xBB\xBF");
  EXPECT_EQ(OsEncodingPreamble(TTextEncoding::Utf16LE), "\xFF\xFE");
  EXPECT_EQ(OsEncodingPreamble(TTextEncoding::Utf16BE), "\xFE\xFF");
  EXPECT_EQ(OsEncodingPreamble(TTextEncoding::Ansi), "");
  EXPECT_EQ(OsDetectPreamble("\xEF\xBB\xBF<"), TTextEncoding::Utf8);
  EXPECT_EQ(OsDetectPreamble("\xFF\xFE<"), TTextEncoding::Utf16LE);
  EXPECT_EQ(OsDetectPreamble("\xFE\xFF"), TTextEncoding::Utf16BE);
  EXPECT_EQ(OsDetectPreamble("\xEF\xBB"), TTextEncoding::None);
  EXPECT_EQ(OsDetectPreamble("<?xml"), TTextEncoding::None);
}

}  // namespace
