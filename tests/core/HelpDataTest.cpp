// What the help window reads out of a help file: the system record, the
// contents tree, page titles, entities, and the stream in which the reader
// process hands the objects over.

#include <gtest/gtest.h>

#include <string>

#include "HtmlHelp.h"
#include "HtmlHelpData.h"
#include "uAppUtils.h"

namespace {

using namespace std::string_literals;

// A system record: version 3, then code, length, data.
std::string Record(uint16_t ACode, const std::string& AData) {
  std::string r;
  r += static_cast<char>(ACode & 0xFF);
  r += static_cast<char>(ACode >> 8);
  r += static_cast<char>(AData.size() & 0xFF);
  r += static_cast<char>(AData.size() >> 8);
  return r + AData;
}

const std::string kVersion = "\x03\x00\x00\x00"s;

TEST(HelpSystemTest, ReadsContentsDefaultTopicAndTitle) {
  const std::string bytes = kVersion + Record(4, std::string(36, '\0')) + Record(2, "start.html\0"s) +
                            Record(3, "Quorvane Help\0"s) + Record(0, "Pellox.hhc\0"s) + Record(9, "chmcmd\0"s);
  THelpSystem s;
  ASSERT_TRUE(ParseHelpSystem(bytes, s));
  EXPECT_EQ(s.m_sDefaultTopic, "start.html");
  EXPECT_EQ(s.m_sTitle, "Quorvane Help");
  EXPECT_EQ(s.m_sContentsFile, "Pellox.hhc");
}

TEST(HelpSystemTest, StopsAtARecordLongerThanTheRest) {
  const std::string bytes = kVersion + Record(3, "Title\0"s) + Record(2, "cut.html\0"s).substr(0, 8);
  THelpSystem s;
  ASSERT_TRUE(ParseHelpSystem(bytes, s));
  EXPECT_EQ(s.m_sTitle, "Title");
  EXPECT_EQ(s.m_sDefaultTopic, "");
  EXPECT_FALSE(ParseHelpSystem("\x03\x00"s, s));
}

TEST(HelpContentsTest, LevelsFollowTheNestedLists) {
  const std::string hhc = R"(<HTML><BODY>
<OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>
<UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Start"><param name="Local" value="index.html"></OBJECT>
  <UL>
    <li><object TYPE='text/sitemap'><PARAM NAME=name VALUE="Ports &amp; readers"><param name="Local" value="sub/ports.html#auto"></object>
    <!-- <LI><OBJECT type="text/sitemap"><param name="Name" value="commented out"></OBJECT> -->
    <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Deep"><param name="Local" value="deep.html"></OBJECT></UL>
  </UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Heading only"></OBJECT>
</UL></BODY></HTML>)";
  const std::vector<THelpTopic> t = ParseHelpContents(hhc);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].m_nLevel, 0);
  EXPECT_EQ(t[0].m_sName, "Start");
  EXPECT_EQ(t[0].m_sLocal, "index.html");
  EXPECT_EQ(t[1].m_nLevel, 1);
  EXPECT_EQ(t[1].m_sName, "Ports & readers");
  EXPECT_EQ(t[1].m_sLocal, "sub/ports.html#auto");
  EXPECT_EQ(t[2].m_nLevel, 2);
  EXPECT_EQ(t[3].m_nLevel, 0);
  EXPECT_EQ(t[3].m_sName, "Heading only");
  EXPECT_EQ(t[3].m_sLocal, "");
}

TEST(HelpContentsTest, UnbalancedAndTruncatedInputGivesWhatIsComplete) {
  const std::vector<THelpTopic> t = ParseHelpContents(
      "</UL></UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></OBJECT>"
      "<UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"never closed");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].m_nLevel, 0);
  EXPECT_EQ(t[0].m_sName, "A");
  EXPECT_TRUE(ParseHelpContents("").empty());
}

struct TTitleCase {
  const char* html;
  const char* title;
};

class HtmlTitleTest : public testing::TestWithParam<TTitleCase> {};

TEST_P(HtmlTitleTest, TakesTheTitleText) { EXPECT_EQ(HtmlTitle(GetParam().html), GetParam().title); }

INSTANTIATE_TEST_SUITE_P(
    Table, HtmlTitleTest,
    testing::Values(TTitleCase{"<html><head><title>Getting started</title></head>", "Getting started"},
                    TTitleCase{"<TITLE lang=en>\n  Ports\n\t&amp; readers </TITLE>", "Ports & readers"},
                    TTitleCase{"<title>Unclosed to the end", "Unclosed to the end"},
                    TTitleCase{"<html><body>no title</body></html>", ""}, TTitleCase{"<title", ""},
                    TTitleCase{"<title></title>", ""}));

struct TEntityCase {
  const char* text;
  const char* decoded;
};

class EntityTest : public testing::TestWithParam<TEntityCase> {};

TEST_P(EntityTest, DecodesKnownReferencesOnly) { EXPECT_EQ(DecodeHtmlEntities(GetParam().text), GetParam().decoded); }

INSTANTIATE_TEST_SUITE_P(Table, EntityTest,
                         testing::Values(TEntityCase{"a &lt;b&gt; &quot;c&quot; &apos;d&apos;", "a <b> \"c\" 'd'"},
                                         TEntityCase{"&#1055;&#x440;&#X438;", "\xD0\x9F\xD1\x80\xD0\xB8"},
                                         TEntityCase{"&#x1F600;", "\xF0\x9F\x98\x80"},
                                         TEntityCase{"&nbsp;", "\xC2\xA0"},
                                         TEntityCase{"AT&T; & co &unknown; &#xD800; &#0; &#99999999;",
                                                     "AT&T; & co &unknown; &#xD800; &#0; &#99999999;"},
                                         TEntityCase{"trailing &amp", "trailing &amp"}));

TEST(HelpObjectsTest, PathsCompareWithoutLetterCase) {
  THelpObjects objects;
  objects["/Sub/Page.HTML"] = "x";
  EXPECT_EQ(objects.count("/sub/page.html"), 1u);
  EXPECT_EQ(HelpObjectPath("index.html"), "/index.html");
  EXPECT_EQ(HelpObjectPath("/index.html"), "/index.html");
}

TEST(HelpObjectsTest, StreamCarriesEveryObjectWhole) {
  std::string stream;
  AppendHelpObject(stream, "/#SYSTEM", "\x03\x00\x00\x00"s);
  AppendHelpObject(stream, "/index.html", "<html>\0</html>"s);
  AppendHelpObject(stream, "/empty.css", "");
  AppendHelpStreamEnd(stream);
  THelpObjects objects;
  ASSERT_TRUE(ParseHelpObjects(stream, objects));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects["/index.html"], "<html>\0</html>"s);
  EXPECT_EQ(objects["/empty.css"], "");

  // Without its end, or with anything after it, the stream counts for nothing.
  for (const std::string& bad : {stream.substr(0, stream.size() - 4), stream.substr(0, stream.size() - 9), stream + "x",
                                 std::string("\x00\x00\x00\x00", 4) + stream}) {
    EXPECT_FALSE(ParseHelpObjects(bad, objects));
    EXPECT_TRUE(objects.empty());
  }
}

TEST(HelpObjectsTest, LengthsBeyondTheStreamAreRejected) {
  std::string stream;
  AppendHelpObject(stream, "/a.html", "abc");
  stream[4 + 7] = '\x7F';  // the data length's low byte
  AppendHelpStreamEnd(stream);
  THelpObjects objects;
  EXPECT_FALSE(ParseHelpObjects(stream, objects));
}

}  // namespace

namespace {

struct THelpNames {
  const char* name;
  const char* program;
  const char* language;
  std::vector<std::string> files;
};

class HelpFileNamesTest : public testing::TestWithParam<THelpNames> {};

// The guide of the interface language first, then the program's own.
TEST_P(HelpFileNamesTest, FollowTheLanguageFile) {
  EXPECT_EQ(HelpFileNames(GetParam().program, GetParam().language), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpFileNamesTest,
                         testing::Values(THelpNames{"Russian",
                                                    "/usr/lib/x86_64-linux-gnu/pellox/Pellox",
                                                    "/usr/share/pellox/Languages/Pellox-Russian.lng",
                                                    {"Pellox-Russian.chm", "Pellox.chm"}},
                                         THelpNames{"BuiltInTexts", "/home/u/build/src/Pellox", "", {"Pellox.chm"}},
                                         THelpNames{"AnotherProgram",
                                                    "/opt/help-shots",
                                                    "/opt/Languages/help-shots-Deutsch.lng",
                                                    {"help-shots-Deutsch.chm", "help-shots.chm"}},
                                         THelpNames{"WindowsNames",
                                                    "C:/Program Files/Quorvane/Pellox.exe",
                                                    "C:/Program Files/Quorvane/Languages/Pellox-English.lng",
                                                    {"Pellox-English.chm", "Pellox.chm"}}),
                         [](const testing::TestParamInfo<THelpNames>& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
