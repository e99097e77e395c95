// The settings file's bytes, the same on every system, so that a file written by
// one build reads back alike in the other (the settings tests that need POSIX
// file modes and inodes are in AppConfigTest.cpp).

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uAppConfig.h"

namespace {

class SettingsBytes : public testing::Test {
protected:
  void SetUp() override { m_oCfg.SetFileName(m_sFile); }
  std::string Text() { return ReadFile(m_sFile); }

  TTempDir m_oDir;
  const std::string m_sFile = m_oDir.File("config/Veltrane/Pellox/Pellox.xml");
  TAppConfig m_oCfg;
};

TEST_F(SettingsBytes, EverySettingRoundTrips) {
  m_oCfg.SetLanguage("English");
  m_oCfg.SetSingleInstance(true);
  m_oCfg.SetTwoStopBits(false);
  m_oCfg.SetMainWndPos({10, -20, 800, 600});
  m_oCfg.SetSaveDesktop(false, "/home/u/doc.rcf");
  m_oCfg.SetDebugLog(true);
  m_oCfg.SetNetworkPorts({"rfc2217://bench1:2001", "socket://[::1]:4001"});
  TAppConfig other;
  other.SetFileName(m_sFile);
  EXPECT_EQ(other.Language(), "English");
  EXPECT_TRUE(other.SingleInstance());
  EXPECT_FALSE(other.TwoStopBits());
  EXPECT_EQ(other.MainWndPos(), (TRect{10, -20, 800, 600}));
  std::string file;
  EXPECT_FALSE(other.GetSaveDesktop(&file));
  EXPECT_EQ(file, "/home/u/doc.rcf");
  EXPECT_TRUE(other.DebugLog());
  EXPECT_EQ(other.NetworkPorts(), (std::vector<std::string>{"rfc2217://bench1:2001", "socket://[::1]:4001"}));
  other.SetSaveDesktopActive(true);
  EXPECT_TRUE(m_oCfg.SaveDesktop());
  EXPECT_EQ(Text(),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Pellox>\r\n"
            "\t<AppConfig version=\"1.0\" lang_id=\"English\" one_app=\"True\" twoStopBits=\"False\">\r\n"
            "\t\t<MainWndPos>[10,-20,800,600]</MainWndPos>\r\n"
            "\t\t<SaveDesktop active=\"True\">\r\n\t\t\t<File>/home/u/doc.rcf</File>\r\n\t\t</SaveDesktop>\r\n"
            "\t\t<Main debugLog=\"True\"/>\r\n"
            "\t\t<NetworkPorts>rfc2217://bench1:2001 socket://[::1]:4001</NetworkPorts>\r\n"
            "\t</AppConfig>\r\n</Pellox>\r\n");
}

TEST_F(SettingsBytes, CyrillicLanguageIsWrittenInTheCodePage) {
  m_oCfg.SetLanguage("Русский");
  EXPECT_EQ(Text(),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Pellox>\r\n"
            "\t<AppConfig version=\"1.0\" lang_id=\"\xD0\xF3\xF1\xF1\xEA\xE8\xE9\"/>\r\n</Pellox>\r\n");
  TAppConfig other;
  other.SetFileName(m_sFile);
  EXPECT_EQ(other.Language(), "Русский");
}

}  // namespace
