// Device notifications: the message posted to the receiver and the queue
// that VDL_DD_GetNextMessage drains.

#include "Loopback.h"
#include "Vandrel.h"
#include "VdlTestPty.h"
#include "osEvents.h"
#include "osMessages.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace {

class DevNotifyTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_oPty.Ok());
    m_sLink = m_oDir.Path() + "/reader";
    ASSERT_EQ(setenv("PELLOX_EXTRA_PORTS", (m_sLink + ":/nonexistent-folder/x").c_str(), 1), 0);
    m_hPosted = OsCreateEvent();
    m_hWnd = OsRegisterReceiver([this](uint32_t AMsg, uintptr_t, intptr_t) {
      m_nLastMsg = AMsg;
      OsSetEvent(m_hPosted);
    });
    TVdlNotifyRec oRec{};
    oRec.m_nType = 0x1001;
    oRec.m_hWnd = m_hWnd;
    oRec.m_nMessage = 0x401;
    oRec.m_nFlags = 1;
    ASSERT_EQ(VDL_DD_SetNotification(&m_hNotify, &oRec), 0);
    ASSERT_NE(m_hNotify, 0u);
  }
  void TearDown() override {
    EXPECT_EQ(VDL_CloseHandle(m_hNotify), 0);
    OsUnregisterReceiver(m_hWnd);
    OsCloseEvent(m_hPosted);
    unsetenv("PELLOX_EXTRA_PORTS");
  }

  // The kinds queued once the next message was posted.
  std::vector<uint32_t> NextKinds() {
    std::vector<uint32_t> aKinds;
    if (OsWaitForEvent(m_hPosted, 5000) != OS_WAIT_OBJECT_0) return aKinds;
    OsResetEvent(m_hPosted);
    EXPECT_EQ(m_nLastMsg, 0x401u);
    uint32_t nKind = 0;
    uintptr_t nParam = 0;
    int32_t nResult;
    while ((nResult = VDL_DD_GetNextMessage(m_hNotify, &nKind, &nParam)) == 0) {
      aKinds.push_back(nKind);
      EXPECT_EQ(nParam, 1u);
    }
    EXPECT_LT(nResult, 0);
    return aKinds;
  }

  TTestPty m_oPty;
  TTestDir m_oDir;
  std::string m_sLink;
  uintptr_t m_hPosted = 0;
  uintptr_t m_hWnd = 0;
  uintptr_t m_hNotify = 0;
  std::atomic<uint32_t> m_nLastMsg{0};
};

}  // namespace

TEST_F(DevNotifyTest, ArrivalChangeAndRemovalOfAnExtraPort) {
  uint32_t nKind = 0;
  uintptr_t nParam = 0;
  EXPECT_EQ(VDL_DD_GetNextMessage(m_hNotify, &nKind, &nParam), VDL_E_NO_MORE_ITEMS);

  // Other names in the folder are no ports: they post nothing.
  std::ofstream(m_oDir.Path() + "/unrelated") << "x";
  ASSERT_EQ(symlink(m_oPty.SlavePath().c_str(), m_sLink.c_str()), 0);
  EXPECT_EQ(NextKinds(), std::vector<uint32_t>{VDL_DD_ARRIVED});

  const timespec aNow[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  ASSERT_EQ(utimensat(AT_FDCWD, m_sLink.c_str(), aNow, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(NextKinds(), std::vector<uint32_t>{VDL_DD_CHANGED});

  ASSERT_EQ(unlink(m_sLink.c_str()), 0);
  EXPECT_EQ(NextKinds(), std::vector<uint32_t>{VDL_DD_REMOVED});
}

// socat and similar tools put a link in place by renaming it.
TEST_F(DevNotifyTest, RenamesCountAsArrivalAndRemoval) {
  const std::string sTemp = m_oDir.Path() + "/reader.tmp";
  ASSERT_EQ(symlink(m_oPty.SlavePath().c_str(), sTemp.c_str()), 0);
  ASSERT_EQ(rename(sTemp.c_str(), m_sLink.c_str()), 0);
  EXPECT_EQ(NextKinds(), std::vector<uint32_t>{VDL_DD_ARRIVED});
  ASSERT_EQ(rename(m_sLink.c_str(), sTemp.c_str()), 0);
  EXPECT_EQ(NextKinds(), std::vector<uint32_t>{VDL_DD_REMOVED});
}

TEST(DevNotify, RecordAndHandleChecks) {
  TVdlNotifyRec oRec{};
  uintptr_t hNotify = 77;
  EXPECT_EQ(VDL_DD_SetNotification(&hNotify, &oRec), VDL_E_INVALID_ARG);
  EXPECT_EQ(hNotify, 0u);
  EXPECT_EQ(VDL_DD_SetNotification(&hNotify, nullptr), VDL_E_INVALID_ARG);
  uint32_t nKind = 0;
  uintptr_t nParam = 0;
  EXPECT_EQ(VDL_DD_GetNextMessage(12345678, &nKind, &nParam), VDL_E_INVALID_HANDLE);

  // A subscription without a receiver still queues; closing it ends it.
  oRec.m_nType = 0x1001;
  oRec.m_nMessage = 0x401;
  ASSERT_EQ(VDL_DD_SetNotification(&hNotify, &oRec), 0);
  EXPECT_EQ(VDL_DD_GetNextMessage(hNotify, &nKind, &nParam), VDL_E_NO_MORE_ITEMS);
  EXPECT_EQ(VDL_CloseHandle(hNotify), 0);
  EXPECT_EQ(VDL_DD_GetNextMessage(hNotify, &nKind, &nParam), VDL_E_INVALID_HANDLE);
}

// No device node tells of a network port that went away: its connection's
// end does, as a removal.
TEST_F(DevNotifyTest, ANetworkPortWhoseConnectionEndsIsRemoved) {
  int nPort = 0;
  const int listener = LoopbackSocket(1, nPort);
  uintptr_t hPort = 0;
  ASSERT_EQ(OpenTestPort("socket://127.0.0.1:" + std::to_string(nPort), hPort), 0);
  ::close(::accept(listener, nullptr, nullptr));
  EXPECT_EQ(NextKinds(), std::vector<uint32_t>{VDL_DD_REMOVED});
  EXPECT_EQ(VDL_CloseHandle(hPort), 0);
  ::close(listener);
}
