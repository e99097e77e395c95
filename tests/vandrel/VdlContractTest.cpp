// The port library's contract, the same on every system: two ports joined
// like a null-modem cable (a pty pair on Linux, the same pair mapped to COM
// ports under Wine) and an RFC 2217 server in front of a third line, which
// the script null-modem sets up and names in the environment.

#include "Vandrel.h"
#include "osEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Env(const char* AName) {
  const char* s = std::getenv(AName);
  return s ? s : "";
}

std::u16string Utf16(const std::string& AText) { return std::u16string(AText.begin(), AText.end()); }

std::string Narrow(const char16_t* AText) {
  std::string s;
  for (; *AText; ++AText) s += static_cast<char>(*AText);
  return s;
}

int32_t OpenPort(const std::string& AName, uintptr_t& VPort, uint8_t AStopBits = 0) {
  const std::u16string sName = Utf16(AName);
  TVdlPortParams oParams{};
  oParams.m_pName = sName.c_str();
  oParams.m_nKind = VDL_PORT_KIND_SERIAL;
  oParams.m_nBaudRate = 9600;
  oParams.m_nStopBits = AStopBits;
  return VDL_Port_Open(&VPort, &oParams);
}

uint32_t InCount(uintptr_t APort) {
  uint32_t n = 0;
  EXPECT_EQ(VDL_Port_GetInCount(APort, &n), 0);
  return n;
}

// Waits until APort holds ACount bytes; false at the deadline.
bool WaitForInput(uintptr_t APort, uint32_t ACount, std::chrono::seconds ADeadline = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + ADeadline;
  while (InCount(APort) < ACount) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<uint8_t> ReadAll(uintptr_t APort) {
  std::vector<uint8_t> a(4096);
  uint32_t n = 0;
  EXPECT_EQ(VDL_Port_Read(APort, a.data(), static_cast<uint32_t>(a.size()), &n), 0);
  a.resize(n);
  return a;
}

const std::vector<uint8_t> kFrame = {0x02, 0x00, 0x0D, 0x0A, 0xFF, 0x11, 0x13, 0x03, 0x7F, 0x80};

// Two ports of the pair, open, with an event bound to the second.
class ContractTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_sA = Env("VDL_TEST_PORT_A");
    m_sB = Env("VDL_TEST_PORT_B");
    ASSERT_FALSE(m_sA.empty() || m_sB.empty()) << "run through tests/vandrel/null-modem";
    ASSERT_EQ(OpenPort(m_sA, m_hA), 0) << VDL_GetErrorText(VDL_E_PORT_IO);
    ASSERT_EQ(OpenPort(m_sB, m_hB), 0) << VDL_GetErrorText(VDL_E_PORT_IO);
    m_hEvent = OsCreateEvent();
    ASSERT_NE(m_hEvent, 0u);
    ASSERT_EQ(VDL_Port_SetNotification(m_hB, m_hEvent, 0, 0, 1), 0);
  }
  void TearDown() override {
    if (m_hA) {
      EXPECT_EQ(VDL_CloseHandle(m_hA), 0);
    }
    if (m_hB) {
      EXPECT_EQ(VDL_CloseHandle(m_hB), 0);
    }
    if (m_hEvent) OsCloseEvent(m_hEvent);
  }

  std::string m_sA, m_sB;
  uintptr_t m_hA = 0, m_hB = 0, m_hEvent = 0;
};

TEST_F(ContractTest, BytesGoBothWaysUnchanged) {
  // Every byte as it is: CR, LF, NUL, XON, XOFF and 0xFF included.
  ASSERT_EQ(VDL_Port_Write(m_hA, kFrame.data(), static_cast<uint32_t>(kFrame.size())), 0);
  ASSERT_TRUE(WaitForInput(m_hB, static_cast<uint32_t>(kFrame.size())));
  EXPECT_EQ(ReadAll(m_hB), kFrame);
  ASSERT_EQ(VDL_Port_Write(m_hB, kFrame.data(), static_cast<uint32_t>(kFrame.size())), 0);
  ASSERT_TRUE(WaitForInput(m_hA, static_cast<uint32_t>(kFrame.size())));
  EXPECT_EQ(ReadAll(m_hA), kFrame);
}

TEST_F(ContractTest, TheEventIsSetByNewInputAndStaysSetUntilReset) {
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 0), OS_WAIT_TIMEOUT);
  ASSERT_EQ(VDL_Port_Write(m_hA, kFrame.data(), 3), 0);
  ASSERT_EQ(OsWaitForEvent(m_hEvent, 10000), OS_WAIT_OBJECT_0);
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 0), OS_WAIT_OBJECT_0) << "a manual-reset event stays set";
  ASSERT_TRUE(WaitForInput(m_hB, 3));
  // Reset with the input left unread: no new bytes, no wake.
  OsResetEvent(m_hEvent);
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 300), OS_WAIT_TIMEOUT);
  EXPECT_EQ(InCount(m_hB), 3u);
  ASSERT_EQ(VDL_Port_Write(m_hA, kFrame.data() + 3, 2), 0);
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 10000), OS_WAIT_OBJECT_0);
  ASSERT_TRUE(WaitForInput(m_hB, 5));
  EXPECT_EQ(ReadAll(m_hB), std::vector<uint8_t>(kFrame.begin(), kFrame.begin() + 5));
}

TEST_F(ContractTest, ReadTakesAtMostWhatIsAskedAndKeepsTheRest) {
  ASSERT_EQ(VDL_Port_Write(m_hA, kFrame.data(), static_cast<uint32_t>(kFrame.size())), 0);
  ASSERT_TRUE(WaitForInput(m_hB, static_cast<uint32_t>(kFrame.size())));
  uint8_t aBuf[4] = {};
  uint32_t n = 0;
  ASSERT_EQ(VDL_Port_Read(m_hB, aBuf, 4, &n), 0);
  EXPECT_EQ(std::vector<uint8_t>(aBuf, aBuf + n), std::vector<uint8_t>(kFrame.begin(), kFrame.begin() + 4));
  EXPECT_EQ(InCount(m_hB), kFrame.size() - 4);
  EXPECT_EQ(ReadAll(m_hB), std::vector<uint8_t>(kFrame.begin() + 4, kFrame.end()));
  EXPECT_EQ(VDL_Port_Read(m_hB, aBuf, 4, &n), 0);
  EXPECT_EQ(n, 0u) << "no call waits for input";
}

TEST_F(ContractTest, ClearDropsWhatCameAndLaterInputStillArrives) {
  ASSERT_EQ(VDL_Port_Write(m_hA, kFrame.data(), static_cast<uint32_t>(kFrame.size())), 0);
  ASSERT_TRUE(WaitForInput(m_hB, static_cast<uint32_t>(kFrame.size())));
  ASSERT_EQ(VDL_Port_Clear(m_hB, 1, 1), 0);
  EXPECT_EQ(InCount(m_hB), 0u);
  // The answer after a clear is the caller's: nothing of it may go.
  ASSERT_EQ(VDL_Port_Write(m_hA, kFrame.data(), 4), 0);
  ASSERT_TRUE(WaitForInput(m_hB, 4));
  EXPECT_EQ(ReadAll(m_hB), std::vector<uint8_t>(kFrame.begin(), kFrame.begin() + 4));
}

TEST_F(ContractTest, ASecondOpenIsRefusedAsBusyWithThePortsName) {
  uintptr_t h = 0;
  EXPECT_EQ(OpenPort(m_sA, h), VDL_E_PORT_BUSY);
  EXPECT_EQ(h, 0u);
  EXPECT_NE(std::string(VDL_GetErrorText(VDL_E_PORT_BUSY)).find(m_sA), std::string::npos)
      << VDL_GetErrorText(VDL_E_PORT_BUSY);
  // Free again once closed.
  ASSERT_EQ(VDL_CloseHandle(m_hA), 0);
  m_hA = 0;
  ASSERT_EQ(OpenPort(m_sA, m_hA), 0) << VDL_GetErrorText(VDL_E_PORT_BUSY);
}

TEST_F(ContractTest, TheListHoldsBothPortsOnce) {
  uintptr_t hList = 0;
  uint32_t nCount = 0;
  ASSERT_EQ(VDL_GetPortInfoList(&hList, &nCount, VDL_PORT_KIND_SERIAL, 64), 0);
  std::vector<std::string> aNames;
  for (uint32_t i = 0; i < nCount; ++i) {
    TVdlPortInfo oInfo{};
    ASSERT_EQ(VDL_GetPortInfo(hList, i, &oInfo), 0);
    aNames.push_back(Narrow(oInfo.m_nKind == VDL_PORT_KIND_SERIAL ? oInfo.m_sName : oInfo.m_sFriendly));
  }
  EXPECT_EQ(VDL_CloseHandle(hList), 0);
  EXPECT_EQ(std::count(aNames.begin(), aNames.end(), m_sA), 1);
  EXPECT_EQ(std::count(aNames.begin(), aNames.end(), m_sB), 1);
}

TEST_F(ContractTest, TheLogHasOpensBytesAndCloses) {
  const std::filesystem::path oLog = std::filesystem::temp_directory_path() / "vandrel-contract.log";
  std::filesystem::remove(oLog);
  const std::u16string sLog = oLog.u16string();
  ASSERT_EQ(VDL_SetLog(0, sLog.c_str(), 0xFFFFFFFF), 0) << VDL_GetErrorText(VDL_E_FAIL);
  ASSERT_EQ(VDL_CloseHandle(m_hA), 0);
  m_hA = 0;
  ASSERT_EQ(OpenPort(m_sA, m_hA), 0);
  ASSERT_EQ(VDL_Port_Write(m_hA, kFrame.data(), 3), 0);
  ASSERT_TRUE(WaitForInput(m_hB, 3));
  ASSERT_EQ(VDL_SetLog(0, nullptr, 0), 0);
  std::ifstream oFile(oLog);
  const std::string sText((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
  oFile.close();
  std::filesystem::remove(oLog);
  EXPECT_NE(sText.find("open " + m_sA + " 9600 8N1"), std::string::npos) << sText;
  EXPECT_NE(sText.find("TX " + m_sA + " 3: 02 00 0D"), std::string::npos) << sText;
  EXPECT_NE(sText.find("RX " + m_sB + " "), std::string::npos) << sText;
}

TEST_F(ContractTest, ClosedHandlesFailCleanly) {
  ASSERT_EQ(VDL_CloseHandle(m_hA), 0);
  const uintptr_t hGone = m_hA;
  m_hA = 0;
  uint32_t n = 0;
  EXPECT_EQ(VDL_Port_Write(hGone, kFrame.data(), 1), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_Port_GetInCount(hGone, &n), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_CloseHandle(hGone), VDL_E_INVALID_HANDLE);
}

// The line goes (an adapter pulled out): the waiter learns at once, the
// input from before can still be read, then every call says so.
TEST(ContractLine, ALineThatGoesFailsWithAText) {
  uintptr_t h = 0;
  ASSERT_EQ(OpenPort(Env("VDL_TEST_DROP_PORT"), h), 0) << VDL_GetErrorText(VDL_E_PORT_IO);
  const uintptr_t hEvent = OsCreateEvent();
  ASSERT_EQ(VDL_Port_SetNotification(h, hEvent, 0, 0, 1), 0);
  std::ofstream(std::filesystem::path(Env("VDL_TEST_DROP_FILE"))).put('x');
  EXPECT_EQ(OsWaitForEvent(hEvent, 20000), OS_WAIT_OBJECT_0);
  uint32_t n = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int32_t r = 0;
  while ((r = VDL_Port_GetInCount(h, &n)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(r, VDL_E_PORT_IO);
  const std::string sText = VDL_GetErrorText(VDL_E_PORT_IO);
  EXPECT_NE(sText.find("stopped working"), std::string::npos) << sText;
  EXPECT_NE(sText.find(Env("VDL_TEST_DROP_PORT")), std::string::npos) << sText;
  EXPECT_EQ(VDL_Port_Write(h, kFrame.data(), 1), VDL_E_PORT_IO);
  EXPECT_EQ(VDL_CloseHandle(h), 0);
  OsCloseEvent(hEvent);
}

// The line settings of the open: one or two stop bits, and what is refused.
struct TStopCase {
  uint8_t m_nCode;
  int32_t m_nResult;
};

class StopBitsTest : public ::testing::TestWithParam<TStopCase> {};

TEST_P(StopBitsTest, OpensWithTheStopBitsAsked) {
  uintptr_t h = 0;
  EXPECT_EQ(OpenPort(Env("VDL_TEST_PORT_A"), h, GetParam().m_nCode), GetParam().m_nResult)
      << VDL_GetErrorText(GetParam().m_nResult);
  if (h) {
    EXPECT_EQ(VDL_CloseHandle(h), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, StopBitsTest,
                         ::testing::Values(TStopCase{0, 0}, TStopCase{2, 0}, TStopCase{1, VDL_E_INVALID_ARG}));

// Names that hold no port: the system's own missing one, and the others.
class MissingPortTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingPortTest, IsRefusedWithAText) {
  const std::string sName = std::string(GetParam()) == "missing" ? Env("VDL_TEST_MISSING_PORT") : GetParam();
  uintptr_t h = 0;
  const int32_t r = OpenPort(sName, h);
  EXPECT_TRUE(r == VDL_E_PORT_NOT_EXIST || r == VDL_E_INVALID_ARG) << std::hex << r;
  EXPECT_EQ(h, 0u);
  EXPECT_STRNE(VDL_GetErrorText(r), "");
}

INSTANTIATE_TEST_SUITE_P(Names, MissingPortTest,
                         ::testing::Values("missing", "rfc2217://no-port-here", "socket://127.0.0.1:0"));

TEST(ContractNotify, ASubscriptionStartsEmptyAndCloses) {
  TVdlNotifyRec oRec{};
  oRec.m_nType = VDL_NOTIFY_TYPE;
  oRec.m_nMessage = VDL_WM_DEVICE_CHANGE;
  oRec.m_nFlags = 1;
  uintptr_t h = 0;
  ASSERT_EQ(VDL_DD_SetNotification(&h, &oRec), 0) << VDL_GetErrorText(VDL_E_FAIL);
  uint32_t nKind = 0;
  uintptr_t nParam = 0;
  EXPECT_EQ(VDL_DD_GetNextMessage(h, &nKind, &nParam), VDL_E_NO_MORE_ITEMS);
  EXPECT_EQ(VDL_CloseHandle(h), 0);
}

// A server (ser2net) in front of a line whose other end is a port: the
// variable of its name, and of the port's.
struct TNetCase {
  const char* m_sVar;
  const char* m_sPeerVar;
};

class NetSchemeTest : public ::testing::TestWithParam<TNetCase> {
protected:
  void SetUp() override {
    ASSERT_FALSE(Env(GetParam().m_sVar).empty()) << "run through tests/vandrel/null-modem";
    ASSERT_EQ(OpenPort(Env(GetParam().m_sPeerVar), m_hPeer), 0) << VDL_GetErrorText(VDL_E_PORT_IO);
  }
  void TearDown() override {
    if (m_hNet) {
      EXPECT_EQ(VDL_CloseHandle(m_hNet), 0);
    }
    if (m_hPeer) {
      EXPECT_EQ(VDL_CloseHandle(m_hPeer), 0);
    }
  }
  uintptr_t m_hNet = 0, m_hPeer = 0;
};

TEST_P(NetSchemeTest, BytesGoBothWaysThroughTheServer) {
  ASSERT_EQ(OpenPort(Env(GetParam().m_sVar), m_hNet), 0)
      << VDL_GetErrorText(VDL_E_NET_CONNECT) << VDL_GetErrorText(VDL_E_NET_PROTOCOL);
  const uintptr_t hEvent = OsCreateEvent();
  ASSERT_EQ(VDL_Port_SetNotification(m_hNet, hEvent, 0, 0, 1), 0);
  // 0xFF travels doubled over telnet and arrives single.
  ASSERT_EQ(VDL_Port_Write(m_hNet, kFrame.data(), static_cast<uint32_t>(kFrame.size())), 0);
  ASSERT_TRUE(WaitForInput(m_hPeer, static_cast<uint32_t>(kFrame.size())));
  EXPECT_EQ(ReadAll(m_hPeer), kFrame);
  ASSERT_EQ(VDL_Port_Write(m_hPeer, kFrame.data(), static_cast<uint32_t>(kFrame.size())), 0);
  EXPECT_EQ(OsWaitForEvent(hEvent, 10000), OS_WAIT_OBJECT_0);
  ASSERT_TRUE(WaitForInput(m_hNet, static_cast<uint32_t>(kFrame.size())));
  EXPECT_EQ(ReadAll(m_hNet), kFrame);
  ASSERT_EQ(VDL_Port_Clear(m_hNet, 1, 1), 0);
  EXPECT_EQ(InCount(m_hNet), 0u);
  OsCloseEvent(hEvent);
}

INSTANTIATE_TEST_SUITE_P(Schemes, NetSchemeTest,
                         ::testing::Values(TNetCase{"VDL_TEST_RFC2217", "VDL_TEST_RFC2217_PEER"},
                                           TNetCase{"VDL_TEST_SOCKET", "VDL_TEST_SOCKET_PEER"}));

TEST(NetContract, NoServerIsNoConnection) {
  uintptr_t h = 0;
  EXPECT_EQ(OpenPort(Env("VDL_TEST_CLOSED_PORT"), h), VDL_E_NET_CONNECT);
  EXPECT_NE(std::string(VDL_GetErrorText(VDL_E_NET_CONNECT)).find("Cannot connect to 127.0.0.1:"), std::string::npos)
      << VDL_GetErrorText(VDL_E_NET_CONNECT);
}

}  // namespace
