// Text that claims to be UTF-8 and is not: every broken sequence becomes a
// replacement character (U+FFFD), one for each maximal broken part as the
// Unicode standard recommends, so that what the program holds is always
// valid UTF-8.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "osCodePage.h"
#include "uMemXml.h"

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct TUtf8Case {
  const char* m_sName;
  std::string m_sBytes;
  std::string m_sText;
};
void PrintTo(const TUtf8Case& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class Utf8DecodeTest : public testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8DecodeTest, BrokenSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(OsDecodeText(TTextEncoding::Utf8, GetParam().m_sBytes), GetParam().m_sText);
  // The same sequences become the same replacements on the way to UTF-16.
  EXPECT_EQ(OsUtf16ToUtf8(OsUtf8ToUtf16(GetParam().m_sBytes)), GetParam().m_sText);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8DecodeTest,
    testing::Values(
        TUtf8Case{"Valid", "A\xD1\x8F\xE2\x82\xAC\xF0\x9D\x84\x9E", "A\xD1\x8F\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        TUtf8Case{"LoneContinuation", "a\x80z", "a" + R + "z"}, TUtf8Case{"CutAtTheEnd", "a\xE2\x82", "a" + R},
        TUtf8Case{"CutBeforeAscii",
                  "\xE2\x82"
                  "A",
                  R + "A"},
        TUtf8Case{"CutFourByte", "\xF0\x9F\x98", R}, TUtf8Case{"Overlong", "\xC0\x80", R + R},
        TUtf8Case{"OverlongThreeByte", "\xE0\x80\xAF", R + R + R}, TUtf8Case{"Surrogate", "\xED\xA0\x80", R + R + R},
        TUtf8Case{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", R + R + R + R},
        TUtf8Case{"FiveByteForm", "\xF8\x88\x80\x80\x80", R + R + R + R + R},
        TUtf8Case{"ByteOrderMarkOfUtf16", "\xFF\xFE", R + R}),
    [](const testing::TestParamInfo<TUtf8Case>& AInfo) { return std::string(AInfo.param.m_sName); });

bool IsValidUtf8(const std::string& AText) { return OsDecodeText(TTextEncoding::Utf8, AText) == AText; }

TEST(Utf8File, BrokenBytesAfterTheMarkAreReadAsReplacements) {
  TTempDir dir;
  const std::string path = dir.File("broken.rcf");
  WriteFile(path,
            "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Pellox><AppDoc port=\"COM\xFF\xC3\" model=\"lanyxk1\">"
            "<note>x\xED\xA0\x80y</note></AppDoc></Pellox>\r\n");
  TMemXml xml(path);
  EXPECT_EQ(xml.Encoding(), TTextEncoding::Utf8);
  TMXNode* doc = xml.RootNode().ChildNodes().FindNode("Pellox\\AppDoc", false);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetNodeAttr("port"), "COM" + R + R);
  EXPECT_EQ(doc->ChildNodes().GetNodeByName("note")->GetNodeText(), "x" + R + R + R + "y");
  // Written back, the file is valid UTF-8 with its mark.
  xml.UpdateFile();
  const std::string written = ReadFile(path);
  EXPECT_TRUE(written.starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(IsValidUtf8(written.substr(3)));
}

// The parser skips one character after an attribute value: a whole UTF-8
// sequence, never one byte of it (found by the fuzzer).
TEST(Utf8Text, SkippingACharacterNeverCutsOne) {
  TMemXml xml("");
  xml.SetText("<a x=\"1\"ды=\"2\" y=Сж=\"3\"/>");
  TMXNode* a = xml.RootNode().ChildNodes().GetNodeByName("a");
  ASSERT_NE(a, nullptr);
  using TAttrs = std::vector<TMXNode::TAttr>;
  EXPECT_EQ(a->Attrs(), (TAttrs{{"x", "1"}, {"ы", "2"}, {"ж", "3"}}));
  std::string text;
  xml.GetText(text);
  EXPECT_TRUE(IsValidUtf8(text)) << text;
}

}  // namespace
