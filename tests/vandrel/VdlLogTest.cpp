// The debug log of VDL_SetLog, and the library's start and end.

#include "Vandrel.h"
#include "VdlTestPty.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

int32_t SetLog(const std::string& APath, uint32_t AMask = 0xFFFFFFFF) {
  std::u16string sPath = ToU16(APath);
  return VDL_SetLog(0, sPath.c_str(), AMask);
}

bool HasLine(const std::string& AText, const std::string& AContent) {
  static const std::regex rStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  std::istringstream oLines(AText);
  for (std::string sLine; std::getline(oLines, sLine);)
    if (std::regex_search(sLine, rStamp) && sLine.find(AContent) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(DebugLog, OpensClosesErrorsAndEveryByteWithTimeStamps) {
  TTestPty oPty;
  TTestDir oDir;
  ASSERT_TRUE(oPty.Ok());
  const std::string sLog = oDir.Path() + "/Pellox.log";
  std::ofstream(sLog) << "earlier line\n";
  ASSERT_EQ(SetLog(sLog), 0);

  uintptr_t hPort = 0;
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort), 0);
  const uint8_t aFrame[] = {0x02, 0x01, 0x06, 0x28, 0x31, 0x00};
  ASSERT_EQ(VDL_Port_Write(hPort, aFrame, sizeof aFrame), 0);
  EXPECT_EQ(oPty.Receive(sizeof aFrame).size(), sizeof aFrame);
  ASSERT_TRUE(oPty.Send({0x02, 0xFE, 0x0A}));
  ASSERT_TRUE(WaitUntil([&] { return HasLine(ReadFile(sLog), "RX " + oPty.SlavePath()); }));
  ASSERT_EQ(VDL_CloseHandle(hPort), 0);
  uintptr_t hMissing = 0;
  ASSERT_EQ(OpenTestPort(oDir.Path() + "/ttyUSB9", hMissing), VDL_E_PORT_NOT_EXIST);

  const std::string sText = ReadFile(sLog);
  EXPECT_EQ(sText.rfind("earlier line\n", 0), 0u) << "the log is appended to";
  EXPECT_TRUE(HasLine(sText, "open " + oPty.SlavePath() + " 9600 8N1")) << sText;
  EXPECT_TRUE(HasLine(sText, "TX " + oPty.SlavePath() + " 6: 02 01 06 28 31 00")) << sText;
  EXPECT_TRUE(HasLine(sText, "RX " + oPty.SlavePath() + " 3: 02 FE 0A")) << sText;
  EXPECT_TRUE(HasLine(sText, "close " + oPty.SlavePath())) << sText;
  EXPECT_TRUE(HasLine(sText, "error 0x80040203: Cannot open " + oDir.Path() + "/ttyUSB9")) << sText;

  // Off at once: nothing more reaches the file.
  ASSERT_EQ(VDL_SetLog(0, nullptr, 0), 0);
  const std::string sBefore = ReadFile(sLog);
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort), 0);
  ASSERT_EQ(VDL_Port_Write(hPort, aFrame, sizeof aFrame), 0);
  EXPECT_EQ(oPty.Receive(sizeof aFrame).size(), sizeof aFrame);
  ASSERT_EQ(VDL_CloseHandle(hPort), 0);
  EXPECT_EQ(ReadFile(sLog), sBefore);
}

struct TMaskCase {
  const char* m_sName;
  uint32_t m_nMask;
  bool m_fOpen, m_fData, m_fError;
};

class DebugLogMask : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(DebugLogMask, SelectsWhatIsWritten) {
  TTestPty oPty;
  TTestDir oDir;
  ASSERT_TRUE(oPty.Ok());
  const std::string sLog = oDir.Path() + "/Pellox.log";
  ASSERT_EQ(SetLog(sLog, GetParam().m_nMask), 0);
  uintptr_t hPort = 0;
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort), 0);
  const uint8_t aByte[] = {0x7E};
  ASSERT_EQ(VDL_Port_Write(hPort, aByte, 1), 0);
  ASSERT_EQ(VDL_CloseHandle(hPort), 0);
  ASSERT_EQ(OpenTestPort(oDir.Path() + "/ttyUSB9", hPort), VDL_E_PORT_NOT_EXIST);
  ASSERT_EQ(VDL_SetLog(0, nullptr, 0), 0);
  const std::string sText = ReadFile(sLog);
  EXPECT_EQ(HasLine(sText, "open " + oPty.SlavePath()), GetParam().m_fOpen) << sText;
  EXPECT_EQ(HasLine(sText, "TX " + oPty.SlavePath() + " 1: 7E"), GetParam().m_fData) << sText;
  EXPECT_EQ(HasLine(sText, "error 0x80040203"), GetParam().m_fError) << sText;
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugLogMask,
                         ::testing::Values(TMaskCase{"Ports", VDL_LOG_PORT, true, false, false},
                                           TMaskCase{"Data", VDL_LOG_DATA, false, true, false},
                                           TMaskCase{"Errors", VDL_LOG_ERROR, false, false, true},
                                           TMaskCase{"All", 0xFFFFFFFF, true, true, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(DebugLog, UnwritableFileIsRefused) {
  TTestDir oDir;
  EXPECT_EQ(SetLog(oDir.Path() + "/missing/Pellox.log"), VDL_E_FAIL);
  EXPECT_NE(std::string(VDL_GetErrorText(VDL_E_FAIL)).find(oDir.Path() + "/missing/Pellox.log"), std::string::npos);
}

TEST(Library, VersionAndStart) {
  EXPECT_GE(VDL_Initialize(nullptr, 2), 0);
  uint32_t nVersion = VDL_GetVersion();
  EXPECT_EQ(nVersion & 0xFF, 1u);
  EXPECT_EQ((nVersion >> 8) & 0xFF, 0x12u);
}

TEST(Library, FinalyzeClosesWhatIsStillOpen) {
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  uintptr_t hPort = 0, hList = 0;
  uint32_t nCount = 0;
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort), 0);
  ASSERT_EQ(VDL_GetPortInfoList(&hList, &nCount, 1, 16), 0);
  EXPECT_EQ(VDL_Finalyze(), 0);
  EXPECT_EQ(VDL_CloseHandle(hPort), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_CloseHandle(hList), VDL_E_INVALID_HANDLE);
  // The port's lock went with it.
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort), 0);
  EXPECT_EQ(VDL_CloseHandle(hPort), 0);
}

TEST(Library, ErrorTextsOfUnknownCodesAreEmpty) {
  EXPECT_STREQ(VDL_GetErrorText(-100), "");
  EXPECT_STRNE(VDL_GetErrorText(VDL_E_OUT_OF_MEMORY), "");
}
