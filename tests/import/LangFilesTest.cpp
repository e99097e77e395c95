// Language files that are no files of ours (a FIFO, a folder, a huge file),
// broken UTF-8 after a UTF-8 mark, and files of very many sections. Reads of
// bad files run in a child, so that one that would block fails the test
// instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "ChildRun.h"
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "uErrors.h"
#include "uIniLanguage.h"

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct TBadLang {
  const char* m_sName;
  std::function<void(const std::string& APath)> m_fnMake;
  const char* m_sReason;
};
void PrintTo(const TBadLang& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class BadLangFileTest : public testing::TestWithParam<TBadLang> {
protected:
  void SetUp() override { GetParam().m_fnMake(m_sPath); }
  std::string Expected() const { return "E:Cannot open file \"" + m_sPath + "\". " + GetParam().m_sReason; }

  TTempDir m_oDir{"pellox-lang-"};
  const std::string m_sPath = m_oDir.File("Pellox-Bad.lng");
};

TEST_P(BadLangFileTest, LoadGivesTheFileErrorAndStaysUnloaded) {
  EXPECT_EQ(RaisedInChild<EFileError>([&] {
              TIniLanguage lang;
              lang.SetFileName(m_sPath);
              try {
                lang.SetLoaded(true);
              } catch (const EFileError&) {
                if (lang.Loaded()) throw EFileError("left loaded");
                throw;
              }
            }),
            Expected());
}

TEST_P(BadLangFileTest, TemplateIsNotWrittenOverIt) {
  EXPECT_EQ(RaisedInChild<EFileError>([&] { TIniLanguage().SaveAs(m_sPath); }), Expected());
}

TEST_P(BadLangFileTest, TheLanguageListLeavesItOut) {
  WriteFile(m_oDir.File("Pellox-Good.lng"), "[Global]\r\nTitle=Good\r\n");
  TChildRun run = RunInChild([&](int AReport) {
    TALangs list;
    GetLanguageList(m_oDir.Path(), "Pellox-", list);
    for (const TLangInfo& l : list) ReportText(AReport, l.m_sFileName + ";");
    return 0;
  });
  EXPECT_EQ(run.m_nCode, 0);
  EXPECT_EQ(run.m_sReport, "Pellox-Good.lng;");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadLangFileTest,
    testing::Values(TBadLang{"Fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "Not a regular file"},
                    TBadLang{"JustOver4MiB", [](const std::string& p) { MakeSparseFile(p, (off_t{4} << 20) + 1); },
                             "File too large (more than 4 MiB)"}),
    [](const testing::TestParamInfo<TBadLang>& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(LangFile, FourMiBIsStillRead) {
  TTempDir dir;
  std::string text = "[Global]\r\nTitle=Big\r\n";
  text += std::string((size_t{4} << 20) - text.size(), ';');
  WriteFile(dir.File("big.lng"), text);
  EXPECT_EQ(TLangIniFile::FromFile(dir.File("big.lng"))->ReadString("Global", "Title", ""), "Big");
}

TEST(LangFile, BrokenUtf8AfterTheMarkIsReadAsReplacements) {
  auto ini = TLangIniFile::FromBytes(
      "\xEF\xBB\xBF[Global]\r\nTitle=Fran\xE7"
      "ais\r\nAuthor=\xC0\x80\r\n[Strings]\r\nStr2=\xED\xA0\x80?\r\n");
  EXPECT_EQ(ini->ReadString("Global", "Title", ""), "Fran" + R + "ais");
  EXPECT_EQ(ini->ReadString("Global", "Author", ""), R + R);
  EXPECT_EQ(ini->ReadString("Strings", "Str2", ""), R + R + R + "?");
}

// Sections are found by name, in any letter case, however many there are; a
// section named twice continues the first, and the first of two equal
// entries counts.
TEST(LangFile, ManySectionsAreFoundByName) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
  text += "[s17]\r\nk=again\r\nextra=yes\r\n[Global]\r\nTitle=Many\r\n";
  auto ini = TLangIniFile::FromBytes(text);
  EXPECT_EQ(ini->ReadString("S0", "k", ""), "0");
  EXPECT_EQ(ini->ReadString("s199999", "K", ""), "199999");
  EXPECT_EQ(ini->ReadString("S17", "k", ""), "17");
  EXPECT_EQ(ini->ReadString("S17", "extra", ""), "yes");
  EXPECT_EQ(ini->ReadSectionValues("S17").size(), 3u);
  EXPECT_EQ(ini->ReadString("GLOBAL", "Title", ""), "Many");
  EXPECT_EQ(ini->ReadString("S200000", "k", "none"), "none");
  EXPECT_TRUE(ini->ReadSectionValues("S-1").empty());
}

}  // namespace
