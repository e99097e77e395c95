// The settings file: defaults, the bracket's single read and write, folder
// creation, other copies of the program, bad input.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "uAppConfig.h"
#include "uErrors.h"
#include "uMemXml.h"

namespace {

class AppConfig : public testing::Test {
protected:
  void SetUp() override { m_oCfg.SetFileName(m_sFile); }
  std::string Text() { return ReadFile(m_sFile); }
  struct stat Stat() {
    struct stat st {};
    EXPECT_EQ(stat(m_sFile.c_str(), &st), 0);
    return st;
  }

  TTempDir m_oDir;
  const std::string m_sFile = m_oDir.File("config/Veltrane/Pellox/Pellox.xml");
  TAppConfig m_oCfg;
};

TEST_F(AppConfig, DefaultsWithoutFileAndNoFileCreated) {
  EXPECT_EQ(m_oCfg.Language(), "");
  EXPECT_FALSE(m_oCfg.SingleInstance());
  EXPECT_TRUE(m_oCfg.TwoStopBits());
  EXPECT_EQ(m_oCfg.MainWndPos(), (TRect{-1, -1, -1, -1}));
  EXPECT_TRUE(m_oCfg.SaveDesktop());
  EXPECT_FALSE(m_oCfg.DebugLog());
  std::string file = "stale";
  EXPECT_TRUE(m_oCfg.GetSaveDesktop(&file));
  EXPECT_EQ(file, "");
  EXPECT_TRUE(m_oCfg.GetSaveDesktop(nullptr));
  EXPECT_EQ(m_oCfg.ReadString("Any\\Path", "attr", "dflt"), "dflt");
  EXPECT_FALSE(std::filesystem::exists(m_oDir.File("config")));
}

TEST_F(AppConfig, FirstWriteCreatesFolderAndFile) {
  // Its bytes: SettingsBytesTest.cpp.
  m_oCfg.SetLanguage("Русский");
  EXPECT_EQ(
      Stat().st_mode & 0777, 0644u & ~[] {
        mode_t m = umask(0);
        umask(m);
        return m;
      }());
}

TEST_F(AppConfig, EmptyValuesRemoveAttributeAndEmptyFileElement) {
  m_oCfg.SetLanguage("English");
  m_oCfg.SetLanguage("");
  EXPECT_EQ(m_oCfg.Language(), "");
  EXPECT_EQ(Text().find("lang_id"), std::string::npos);
  m_oCfg.SetSaveDesktop(true, "");
  std::string file = "x";
  EXPECT_TRUE(m_oCfg.GetSaveDesktop(&file));
  EXPECT_EQ(file, "");
  EXPECT_NE(Text().find("<File/>"), std::string::npos);
}

TEST_F(AppConfig, PresentButEmptyAttributeReadsEmpty) {
  std::filesystem::create_directories(m_oDir.File("config/Veltrane/Pellox"));
  WriteFile(m_sFile, "<Pellox><AppConfig lang_id=\"\"><MainWndPos></MainWndPos></AppConfig></Pellox>");
  EXPECT_EQ(m_oCfg.ReadString("", "lang_id", "dflt"), "");
  EXPECT_EQ(m_oCfg.ReadString("MainWndPos", "", "dflt"), "dflt");
}

TEST_F(AppConfig, OneReadAndOneWritePerOuterBracket) {
  m_oCfg.SetDebugLog(false);
  const ino_t before = Stat().st_ino;
  m_oCfg.BeginUpdate();
  m_oCfg.SetLanguage("Deutsch");
  m_oCfg.BeginUpdate();
  m_oCfg.SetSingleInstance(true);
  m_oCfg.SetMainWndPos({1, 2, 3, 4});
  m_oCfg.EndUpdate();
  // Nothing written yet: every replacement makes a new inode.
  EXPECT_EQ(Stat().st_ino, before);
  EXPECT_EQ(Text().find("Deutsch"), std::string::npos);
  // Another copy's change inside our bracket is not seen and is overwritten.
  WriteFile(m_sFile, "<Pellox><AppConfig twoStopBits=\"False\"/></Pellox>");
  EXPECT_TRUE(m_oCfg.TwoStopBits());
  m_oCfg.EndUpdate();
  EXPECT_NE(Stat().st_ino, before);
  TAppConfig other;
  other.SetFileName(m_sFile);
  EXPECT_EQ(other.Language(), "Deutsch");
  EXPECT_TRUE(other.SingleInstance());
  EXPECT_EQ(other.MainWndPos(), (TRect{1, 2, 3, 4}));
}

TEST_F(AppConfig, ReadOnlyBracketNeverWrites) {
  m_oCfg.BeginUpdate();
  m_oCfg.Language();
  m_oCfg.GetSaveDesktop(nullptr);
  m_oCfg.EndUpdate();
  EXPECT_FALSE(std::filesystem::exists(m_sFile));
  m_oCfg.SetDebugLog(true);
  const ino_t ino = Stat().st_ino;
  EXPECT_TRUE(m_oCfg.DebugLog());
  EXPECT_EQ(Stat().st_ino, ino);
}

TEST_F(AppConfig, NextBracketSeesAndKeepsAnotherCopysChange) {
  m_oCfg.SetLanguage("English");
  TAppConfig other;
  other.SetFileName(m_sFile);
  other.SetTwoStopBits(false);
  EXPECT_FALSE(m_oCfg.TwoStopBits());
  m_oCfg.SetDebugLog(true);
  EXPECT_FALSE(other.TwoStopBits());
  EXPECT_EQ(other.Language(), "English");
  EXPECT_TRUE(other.DebugLog());
}

TEST_F(AppConfig, ExistingFileKeepsItsPrologAndForeignContent) {
  std::filesystem::create_directories(m_oDir.File("config/Veltrane/Pellox"));
  WriteFile(
      m_sFile,
      "<?xml version=\"1.1\"?>\r\n<!DOCTYPE x>\r\n<Other a=\"1\"/>\r\n<Pellox>\r\n\t<AppConfig twoStopBits=\"0\">\r\n"
      "\t\t<Unknown/>\r\n\t</AppConfig>\r\n</Pellox>\r\n");
  EXPECT_FALSE(m_oCfg.TwoStopBits());
  m_oCfg.SetTwoStopBits(true);
  EXPECT_EQ(Text(),
            "<?xml version=\"1.1\"?>\r\n<!DOCTYPE x>\r\n<Other a=\"1\"/>\r\n<Pellox>\r\n\t<AppConfig "
            "twoStopBits=\"True\">\r\n"
            "\t\t<Unknown/>\r\n\t</AppConfig>\r\n</Pellox>\r\n");
}

struct TReadCase {
  const char* m_sName;
  const char* m_sContent;  // inside <AppConfig ...>
  bool m_fTwoStopBits;
  bool m_fSingleInstance;
  TRect m_rPos;
};

class AppConfigValues : public testing::TestWithParam<TReadCase> {};

TEST_P(AppConfigValues, UnreadableValuesGiveDefaults) {
  TTempDir dir;
  const std::string path = dir.File("Pellox.xml");
  WriteFile(path, std::string("<Pellox><AppConfig ") + GetParam().m_sContent + "</AppConfig></Pellox>");
  TAppConfig cfg;
  cfg.SetFileName(path);
  EXPECT_EQ(cfg.TwoStopBits(), GetParam().m_fTwoStopBits);
  EXPECT_EQ(cfg.SingleInstance(), GetParam().m_fSingleInstance);
  EXPECT_EQ(cfg.MainWndPos(), GetParam().m_rPos);
}

constexpr TRect kNoPos{-1, -1, -1, -1};

INSTANTIATE_TEST_SUITE_P(
    Table, AppConfigValues,
    testing::Values(TReadCase{"Zero", "twoStopBits=\"0\" one_app=\"1\">", false, true, kNoPos},
                    TReadCase{"Words", "twoStopBits=\"fALSE\" one_app=\"TRUE\">", false, true, kNoPos},
                    TReadCase{"OtherWord", "twoStopBits=\"no\" one_app=\"yes\">", true, false, kNoPos},
                    TReadCase{"Pos", "><MainWndPos>[1,2,3,4]</MainWndPos>", true, false, {1, 2, 3, 4}},
                    TReadCase{"PosSpaces", "><MainWndPos>[ -5, 6 ,7,8]</MainWndPos>", true, false, {-5, 6, 7, 8}},
                    TReadCase{"PosThree", "><MainWndPos>[1,2,3]</MainWndPos>", true, false, kNoPos},
                    TReadCase{"PosJunk", "><MainWndPos>left</MainWndPos>", true, false, kNoPos},
                    TReadCase{"PosSignOnly", "><MainWndPos>[-,2,3,4]</MainWndPos>", true, false, kNoPos},
                    TReadCase{"PosOverflow", "><MainWndPos>[99999999999,2,3,4]</MainWndPos>", true, false, kNoPos},
                    TReadCase{"PosWithChildren", "><MainWndPos><x/></MainWndPos>", true, false, kNoPos}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(AppConfig, ForeignChildrenInTextSettingsDoNotStopWrites) {
  std::filesystem::create_directories(m_oDir.File("config/Veltrane/Pellox"));
  WriteFile(m_sFile,
            "<Pellox><AppConfig><MainWndPos><x/></MainWndPos><SaveDesktop><File><y/></File></SaveDesktop>"
            "</AppConfig></Pellox>");
  m_oCfg.SetMainWndPos({1, 2, 3, 4});
  m_oCfg.SetSaveDesktop(true, "/a.rcf");
  EXPECT_EQ(m_oCfg.MainWndPos(), (TRect{1, 2, 3, 4}));
  std::string file;
  m_oCfg.GetSaveDesktop(&file);
  EXPECT_EQ(file, "/a.rcf");
}

TEST_F(AppConfig, BadFilesGiveDefaults) {
  std::filesystem::create_directories(m_oDir.File("config/Veltrane/Pellox"));
  for (const std::string& bytes :
       {std::string("\x98\x98\x00\xFF<<<>>>", 10), std::string("<Pellox><AppConfig one_app=\"True"),
        std::string("\xFF\xFE<\0P\0", 6), std::string("<\0P\0e\0l\0", 8)}) {
    WriteFile(m_sFile, bytes);
    EXPECT_FALSE(m_oCfg.SingleInstance());
    EXPECT_TRUE(m_oCfg.TwoStopBits());
    EXPECT_NO_THROW(m_oCfg.SetDebugLog(true));
    EXPECT_TRUE(m_oCfg.DebugLog());
  }
}

TEST_F(AppConfig, PathOutsideTheCodePageIsKept) {
  const std::string path = "/home/用户/文件.rcf";
  m_oCfg.SetSaveDesktop(true, path);
  EXPECT_EQ(Text().substr(0, 3), "\xEF\xBB\xBF");
  std::string file;
  m_oCfg.GetSaveDesktop(&file);
  EXPECT_EQ(file, path);
  m_oCfg.SetSaveDesktop(true, "/home/u/a.rcf");  // a file read with a mark keeps it
  EXPECT_EQ(Text().substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(AppConfig, PermissionsOfTheFileStay) {
  m_oCfg.SetDebugLog(true);
  ASSERT_EQ(chmod(m_sFile.c_str(), 0600), 0);
  m_oCfg.SetDebugLog(false);
  EXPECT_EQ(Stat().st_mode & 0777, 0600u);
}

TEST_F(AppConfig, FolderThatCannotBeCreatedRaisesOsError) {
  WriteFile(m_oDir.File("config"), "a file where the folder should be");
  try {
    m_oCfg.SetDebugLog(true);
    FAIL() << "no error";
  } catch (const EOSError& e) {
    EXPECT_NE(std::string(e.what()).find(m_oDir.File("config")), std::string::npos) << e.what();
  }
  // The bracket closed: the next operation starts afresh.
  EXPECT_FALSE(m_oCfg.DebugLog());
}

TEST_F(AppConfig, UnreadableAndUnwritableFilesRaiseFileError) {
  std::filesystem::create_directories(m_sFile);  // a folder in the file's place
  EXPECT_THROW(m_oCfg.Language(), EFileError);
  EXPECT_THROW(m_oCfg.SetLanguage("x"), EFileError);
  std::filesystem::remove(m_sFile);
  m_oCfg.SetLanguage("x");
  EXPECT_EQ(m_oCfg.Language(), "x");
}

TEST_F(AppConfig, GlobalStartsEmpty) { EXPECT_EQ(g_oAppConfig, nullptr); }

TEST(AppConfigEnv, TestsRunWithPrivateFolders) {
  const char* home = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_NE(std::string(home).find("pellox-home-"), std::string::npos);
}

}  // namespace
