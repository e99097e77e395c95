// The XML store and its file: encodings, marks, missing and unreadable files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "uErrors.h"
#include "uMemXml.h"

namespace {

const std::string kLangRu = "Русский";
const std::string kFileRu = "/home/пользователь/конфиг.rcf";

void ExpectRussianContent(TMemXml& AXml) {
  TMXNode* cfg = AXml.RootNode().ChildNodes().FindNode("Pellox\\AppConfig", false);
  ASSERT_NE(cfg, nullptr);
  EXPECT_EQ(cfg->GetNodeAttr("lang_id"), kLangRu);
  TMXNode* file = cfg->ChildNodes().FindNode("SaveDesktop\\File", false);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNodeText(), kFileRu);
}

struct TEncodingCase {
  const char* m_sFixture;
  TTextEncoding m_eEncoding;
};

class MemXmlEncoding : public testing::TestWithParam<TEncodingCase> {};

TEST_P(MemXmlEncoding, ReadsAndWritesBackByteForByte) {
  TTempDir dir;
  const std::string original = ReadFile(TestData(GetParam().m_sFixture));
  ASSERT_FALSE(original.empty());
  const std::string path = dir.File("copy.xml");
  WriteFile(path, original);
  TMemXml xml(path);
  EXPECT_EQ(xml.Encoding(), GetParam().m_eEncoding);
  ExpectRussianContent(xml);
  xml.UpdateFile();
  EXPECT_EQ(ReadFile(path), original);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MemXmlEncoding,
    testing::Values(TEncodingCase{"cp1251.xml", TTextEncoding::Ansi},
                    TEncodingCase{"bom_utf8.xml", TTextEncoding::Utf8},
                    TEncodingCase{"utf16le.xml", TTextEncoding::Utf16LE},
                    TEncodingCase{"utf16be.xml", TTextEncoding::Utf16BE}),
    [](const auto& AInfo) {
      return std::string(AInfo.param.m_sFixture).substr(0, std::string(AInfo.param.m_sFixture).find('.'));
    });

TEST(MemXmlFile, UndefinedAnsiByteSurvives) {
  TTempDir dir;
  const std::string original = ReadFile(TestData("undefined_byte.xml"));
  const std::string path = dir.File("x.xml");
  WriteFile(path, original);
  TMemXml xml(path);
  TMXNode* a = xml.RootNode().ChildNodes().GetNodeByName("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetNodeAttr("v"), "x\xC2\x98y");
  EXPECT_EQ(a->GetNodeText(), "А\xC2\x98");
  xml.UpdateFile();
  EXPECT_EQ(ReadFile(path), original);
}

TEST(MemXmlFile, Utf16WithoutMarkIsReadAsAnsiWithoutHarm) {
  TTempDir dir;
  const std::string path = dir.File("x.xml");
  WriteFile(path, ReadFile(TestData("utf16le_nomark.xml")));
  TMemXml xml(path);
  EXPECT_EQ(xml.Encoding(), TTextEncoding::Ansi);
  EXPECT_EQ(xml.RootNode().ChildNodes().FindNode("Pellox\\AppConfig", false), nullptr);
  xml.UpdateFile();
}

TEST(MemXmlFile, GivenEncodingSkipsItsOwnMark) {
  TTempDir dir;
  const std::string path = dir.File("x.xml");
  WriteFile(path, ReadFile(TestData("utf16le.xml")));
  TMemXml xml(path, TTextEncoding::Utf16LE);
  ExpectRussianContent(xml);
}

TEST(MemXmlFile, TextOutsideAnsiIsWrittenAsUtf8WithMark) {
  TTempDir dir;
  const std::string path = dir.File("x.xml");
  const std::string chinese = "/home/用户/配置.rcf";
  {
    TMemXml xml(path);
    xml.RootNode().SetNodeAttr("encoding", "windows-1251");
    xml.RootNode().ChildNodes().FindNode("Pellox\\File", true)->SetNodeText(chinese);
    xml.UpdateFile();
  }
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find(chinese), std::string::npos);
  TMemXml again(path);
  EXPECT_EQ(again.Encoding(), TTextEncoding::Utf8);
  EXPECT_EQ(again.RootNode().ChildNodes().FindNode("Pellox\\File", false)->GetNodeText(), chinese);
  // Even a store told to use the 8-bit code page recognises such a file.
  TMemXml ansi(path, TTextEncoding::Ansi);
  EXPECT_EQ(ansi.RootNode().ChildNodes().FindNode("Pellox\\File", false)->GetNodeText(), chinese);
}

TEST(MemXmlFile, TextThatFitsStaysInAnsi) {
  TTempDir dir;
  const std::string path = dir.File("x.xml");
  {
    TMemXml xml(path);
    EXPECT_EQ(xml.Encoding(), TTextEncoding::None);
    xml.RootNode().ChildNodes().FindNode("Pellox", true)->SetNodeText("Привет");
    xml.UpdateFile();
  }
  EXPECT_EQ(ReadFile(path), "<?xml?>\r\n<Pellox>\xCF\xF0\xE8\xE2\xE5\xF2</Pellox>\r\n");
}

TEST(MemXmlFile, MissingAndEmptyFilesGiveEmptyTrees) {
  TTempDir dir;
  const std::string path = dir.File("new.xml");
  {
    TMemXml xml(path);
    EXPECT_EQ(xml.RootNode().ChildNodes().Count(), 0);
    xml.UpdateFile();
  }
  EXPECT_EQ(ReadFile(path), "<?xml?>\r\n");
  WriteFile(path, "");
  TMemXml empty(path);
  EXPECT_EQ(empty.RootNode().ChildNodes().Count(), 0);
  EXPECT_EQ(empty.FileName(), path);
  EXPECT_EQ(empty.Indent(), "\t");
}

TEST(MemXmlFile, RenameWithAndWithoutReload) {
  TTempDir dir;
  WriteFile(dir.File("a.xml"), "<a/>");
  WriteFile(dir.File("b.xml"), "<b/>");
  TMemXml xml(dir.File("a.xml"));
  xml.Rename(dir.File("b.xml"), false);
  EXPECT_NE(xml.RootNode().ChildNodes().GetNodeByName("a"), nullptr);
  xml.Rename(dir.File("b.xml"), true);
  EXPECT_EQ(xml.RootNode().ChildNodes().GetNodeByName("a"), nullptr);
  EXPECT_NE(xml.RootNode().ChildNodes().GetNodeByName("b"), nullptr);
  xml.Rename(dir.File("c.xml"), true);
  EXPECT_EQ(xml.RootNode().ChildNodes().Count(), 0);
}

TEST(MemXmlFile, UnreadableFileRaisesFileErrorWithPathAndReason) {
  TTempDir dir;
  const std::string path = dir.File("folder.xml");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  try {
    TMemXml xml(path);
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
}

TEST(MemXmlFile, UnwritableFileRaisesFileError) {
  TTempDir dir;
  WriteFile(dir.File("plain"), "x");
  for (const std::string& path : {dir.File("missing/x.xml"), dir.File("plain/x.xml"), std::string()}) {
    TMemXml xml(path);
    EXPECT_THROW(xml.UpdateFile(), EFileError) << path;
  }
}

}  // namespace
