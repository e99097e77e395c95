// What the port library does with Windows itself: the system's error codes
// and texts, COM port names, device messages through its hidden window, and
// what SetupAPI tells of a port.

#include "Vandrel.h"
#include "VandrelUsb.h"
#include "osEvents.h"
#include "osMessages.h"
#include "vdlErrors.h"
#include "vdlSetupApi.h"
#include "vdlWin32.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

struct TOpenCase {
  DWORD m_nError;
  int32_t m_nCode;
  const char* m_sInText;  // a part of the recorded text
};

class OpenFailureTest : public ::testing::TestWithParam<TOpenCase> {};

TEST_P(OpenFailureTest, MapsTheSystemsErrorToTheCodeWithItsText) {
  EXPECT_EQ(VdlOpenFailure("COM7", static_cast<int>(GetParam().m_nError)), GetParam().m_nCode);
  const std::string sText = VDL_GetErrorText(GetParam().m_nCode);
  EXPECT_NE(sText.find("COM7"), std::string::npos) << sText;
  EXPECT_NE(sText.find(GetParam().m_sInText), std::string::npos) << sText;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, OpenFailureTest,
    ::testing::Values(TOpenCase{ERROR_FILE_NOT_FOUND, VDL_E_PORT_NOT_EXIST, "Cannot open COM7: "},
                      TOpenCase{ERROR_PATH_NOT_FOUND, VDL_E_PORT_NOT_EXIST, "Cannot open COM7: "},
                      // Windows refuses a COM port that another program holds with "access denied".
                      TOpenCase{ERROR_ACCESS_DENIED, VDL_E_PORT_BUSY, "in use by another program"},
                      TOpenCase{ERROR_SHARING_VIOLATION, VDL_E_PORT_BUSY, "in use by another program"},
                      TOpenCase{ERROR_NOT_ENOUGH_MEMORY, VDL_E_OUT_OF_MEMORY, "Cannot open COM7: "},
                      TOpenCase{ERROR_TOO_MANY_OPEN_FILES, VDL_E_TOO_MANY_FILES, "Cannot open COM7: "},
                      TOpenCase{ERROR_INVALID_PARAMETER, VDL_E_PORT_CONFIG, "Cannot open COM7: "},
                      TOpenCase{ERROR_GEN_FAILURE, VDL_E_PORT_IO, "Cannot open COM7: "}));

TEST(Win32Text, IsTheSystemsMessageWithoutItsEnd) {
  const std::string s = VdlWin32Text(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(s.empty());
  EXPECT_NE(s.back(), '.');
  EXPECT_NE(s.back(), '\n');
  // A code the system has no message for still says which it was.
  EXPECT_NE(VdlWin32Text(0x2FFFFFFF).find("805306367"), std::string::npos) << VdlWin32Text(0x2FFFFFFF);
  // Winsock's codes have messages too.
  EXPECT_FALSE(VdlWin32Text(WSAECONNREFUSED).empty());
}

TEST(Win32Text, WideAndBackKeepsCyrillic) {
  const std::string s = "\xD0\x9F\xD0\xBE\xD1\x80\xD1\x82 COM3";  // "Порт COM3"
  EXPECT_EQ(VdlWide(s).size(), 9u);
  EXPECT_EQ(VdlNarrow(VdlWide(s)), s);
}

class ComNameTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ComNameTest, OneNamePerPort) { EXPECT_EQ(VdlComName(GetParam().first), GetParam().second); }

INSTANTIATE_TEST_SUITE_P(Names, ComNameTest,
                         ::testing::Values(std::make_pair("COM3", "COM3"), std::make_pair("com3", "COM3"),
                                           std::make_pair("\\\\.\\COM12", "COM12"),
                                           std::make_pair("\\\\.\\com12", "COM12")));

// The hidden window of a subscription takes WM_DEVICECHANGE as Windows
// sends it when an adapter comes or goes; Wine has no USB to send it, so
// the test sends what Windows would.
class DeviceWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_hPosted = OsCreateEvent();
    m_hWnd = OsRegisterReceiver([this](uint32_t AMsg, uintptr_t, intptr_t) {
      m_nLastMsg = AMsg;
      OsSetEvent(m_hPosted);
    });
    TVdlNotifyRec oRec{};
    oRec.m_nType = VDL_NOTIFY_TYPE;
    oRec.m_hWnd = m_hWnd;
    oRec.m_nMessage = VDL_WM_DEVICE_CHANGE;
    oRec.m_nFlags = 1;
    ASSERT_EQ(VDL_DD_SetNotification(&m_hNotify, &oRec), 0) << VDL_GetErrorText(VDL_E_FAIL);
    m_hWindow = FindWindowW(L"VandrelDeviceWatch", nullptr);
    ASSERT_NE(m_hWindow, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(VDL_CloseHandle(m_hNotify), 0);
    OsUnregisterReceiver(m_hWnd);
    OsCloseEvent(m_hPosted);
  }

  void SendPort(WPARAM AEvent, const wchar_t* AName) {
    struct {
      DEV_BROADCAST_PORT_W m_oPort;
      wchar_t m_aRest[16];
    } oMsg{};
    oMsg.m_oPort.dbcp_size = sizeof oMsg;
    oMsg.m_oPort.dbcp_devicetype = DBT_DEVTYP_PORT;
    wcscpy(oMsg.m_oPort.dbcp_name, AName);
    SendMessageW(m_hWindow, WM_DEVICECHANGE, AEvent, reinterpret_cast<LPARAM>(&oMsg));
  }

  uint32_t Next() {
    uint32_t nKind = 0;
    uintptr_t nParam = 0;
    const int32_t r = VDL_DD_GetNextMessage(m_hNotify, &nKind, &nParam);
    if (r == VDL_E_NO_MORE_ITEMS) return 0;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(nParam, VDL_PORT_KIND_SERIAL);
    return nKind;
  }

  uintptr_t m_hPosted = 0, m_hWnd = 0, m_hNotify = 0;
  HWND m_hWindow = nullptr;
  uint32_t m_nLastMsg = 0;
};

TEST_F(DeviceWindowTest, ArrivalAndRemovalOfAPortReachTheReceiver) {
  SendPort(DBT_DEVICEARRIVAL, L"COM9");
  ASSERT_EQ(OsWaitForEvent(m_hPosted, 10000), OS_WAIT_OBJECT_0);
  EXPECT_EQ(m_nLastMsg, VDL_WM_DEVICE_CHANGE);
  OsResetEvent(m_hPosted);
  SendPort(DBT_DEVICEREMOVECOMPLETE, L"COM9");
  ASSERT_EQ(OsWaitForEvent(m_hPosted, 10000), OS_WAIT_OBJECT_0);
  EXPECT_EQ(Next(), VDL_DD_ARRIVED);
  EXPECT_EQ(Next(), VDL_DD_REMOVED);
  EXPECT_EQ(Next(), 0u);
}

TEST_F(DeviceWindowTest, OtherDevicesAndEventsAreNotQueued) {
  DEV_BROADCAST_HDR oVolume{sizeof oVolume, DBT_DEVTYP_VOLUME, 0};
  SendMessageW(m_hWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&oVolume));
  SendPort(DBT_DEVICEQUERYREMOVE, L"COM9");
  EXPECT_EQ(Next(), 0u);
  // A change of the device tree without a record: the list may have changed.
  SendMessageW(m_hWindow, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  EXPECT_EQ(Next(), VDL_DD_CHANGED);
}

double ProcessCpuSeconds() {
  FILETIME oCreated{}, oExited{}, oKernel{}, oUser{};
  GetProcessTimes(GetCurrentProcess(), &oCreated, &oExited, &oKernel, &oUser);
  auto seconds = [](const FILETIME& A) {
    return ((static_cast<uint64_t>(A.dwHighDateTime) << 32) | A.dwLowDateTime) / 1e7;
  };
  return seconds(oKernel) + seconds(oUser);
}

int32_t OpenPort(const char* AVar, uintptr_t& VPort) {
  const char* s = std::getenv(AVar);
  const std::u16string sName = s ? std::u16string(s, s + std::strlen(s)) : std::u16string();
  TVdlPortParams oParams{};
  oParams.m_pName = sName.c_str();
  oParams.m_nKind = VDL_PORT_KIND_SERIAL;
  oParams.m_nBaudRate = 9600;
  return VDL_Port_Open(&VPort, &oParams);
}

// Not a speed bound: the CPU time of the whole process (the ports' reader
// threads included) while input waits unread and the caller sleeps 1 s.
TEST(ComPort, UnreadInputMakesNothingSpin) {
  uintptr_t hA = 0, hB = 0;
  ASSERT_EQ(OpenPort("VDL_TEST_PORT_A", hA), 0) << "run through tests/vandrel/null-modem";
  ASSERT_EQ(OpenPort("VDL_TEST_PORT_B", hB), 0);
  const uintptr_t hEvent = OsCreateEvent();
  ASSERT_EQ(VDL_Port_SetNotification(hB, hEvent, 0, 0, 1), 0);
  const uint8_t aFrame[] = {0x02, 0x01, 0x07};
  ASSERT_EQ(VDL_Port_Write(hA, aFrame, sizeof aFrame), 0);
  ASSERT_EQ(OsWaitForEvent(hEvent, 10000), OS_WAIT_OBJECT_0);
  uint32_t nCount = 0;
  for (int i = 0; i < 1000 && nCount < sizeof aFrame; ++i) {
    ASSERT_EQ(VDL_Port_GetInCount(hB, &nCount), 0);
    if (nCount < sizeof aFrame) Sleep(5);
  }
  ASSERT_EQ(nCount, sizeof aFrame);
  ASSERT_TRUE(OsResetEvent(hEvent));
  const double fBefore = ProcessCpuSeconds();
  EXPECT_EQ(OsWaitForEvent(hEvent, 1000), OS_WAIT_TIMEOUT);
  const double fCpu = ProcessCpuSeconds() - fBefore;
  std::printf("CPU time of the process during a 1 s wait with unread input: %.6f s\n", fCpu);
  EXPECT_LT(fCpu, 0.5);
  EXPECT_EQ(VDL_CloseHandle(hA), 0);
  EXPECT_EQ(VDL_CloseHandle(hB), 0);
  OsCloseEvent(hEvent);
}

TEST(SetupApi, AMappedPortHasNoUsbAdapter) {
  // Wine's COM ports stand for ptys; SetupAPI lists no adapter behind them.
  const char* sPort = std::getenv("VDL_TEST_PORT_A");
  ASSERT_NE(sPort, nullptr) << "run through tests/vandrel/null-modem";
  const std::u16string sName(sPort, sPort + std::strlen(sPort));
  TVdlUsbPortInfo oInfo{};
  EXPECT_EQ(VDL_GetPortUsbInfo(sName.c_str(), &oInfo), 1);
  EXPECT_EQ(oInfo.m_nVendor, 0);
  EXPECT_EQ(VDL_GetPortUsbInfo(nullptr, &oInfo), VDL_E_INVALID_ARG);
}

}  // namespace
