// Servers that never stop sending (0xFF, bytes without a frame start, doubled
// IACs on rfc2217://): a command ends by its tries x timeout with the count of
// what came, the version query by its 500 ms, a search by its 500 ms, while
// the server still sends.
#include <gtest/gtest.h>

#include <memory>

#include "LanyxK1.h"
#include "NetPeers.h"
#include "TestSupport.h"
#include "uErrors.h"
#include "uReaderSession.h"

namespace {

struct TFloodCase {
  const char* m_sName;
  bool m_fTelnet;
  netpeer::TBytes m_aUnit;
};

class HostileServerTest : public ::testing::TestWithParam<TFloodCase> {
protected:
  void SetUp() override {
    const TFloodCase& c = GetParam();
    if (c.m_fTelnet) {
      auto p = std::make_unique<netpeer::TRfc2217Peer>(netpeer::TPeerFault::None);
      m_sUrl = p->Url();
      m_pServer = std::move(p);
    } else {
      auto p = std::make_unique<netpeer::TRawPeer>();
      m_sUrl = p->Url();
      m_pServer = std::move(p);
    }
  }
  void Flood() { m_pServer->StartFlood(GetParam().m_aUnit); }

  std::unique_ptr<netpeer::TPeerBase> m_pServer;
  std::string m_sUrl;
};

TEST_P(HostileServerTest, CommandsEndByTheirTimeWithWhatCame) {
  TReaderSession s;
  s.SetPort(m_sUrl);
  s.Open();
  Flood();
  ASSERT_TRUE(WaitUntil([&] { return m_pServer->Sent() > 0; }));
  uint32_t info = 0;
  EXPECT_EQ(s.RdGetVersion(info), RD_NO_FRAME);
  EXPECT_TRUE(IsNoReader(RD_NO_FRAME)) << "a port that only sends holds no reader";
  std::string message;
  try {
    s.ReadConfig();
  } catch (const Exception& e) {
    message = e.what();
  }
  unsigned long long count = 0;
  EXPECT_EQ(std::sscanf(message.c_str(), "The device sent %llu bytes, but no answer.", &count), 1) << message;
  EXPECT_GT(count, 0u);
  EXPECT_FALSE(m_pServer->FloodRanOut()) << "ended with the flood, not by its time";
  EXPECT_TRUE(s.IsOpen());
}

TEST_P(HostileServerTest, SearchEndsByItsTime) {
  Flood();
  int index = 0;
  uint32_t value = 0;
  EXPECT_EQ(FindReaderPort({m_sUrl}, 1, true, index, value), 0);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(m_pServer->FloodRanOut()) << "ended with the flood, not by its time";
}

INSTANTIATE_TEST_SUITE_P(Floods, HostileServerTest,
                         ::testing::Values(TFloodCase{"socket_ff", false, {0xFF}},
                                           TFloodCase{"socket_no_frame_start", false, {0xA7, 0x31, 0x00}},
                                           TFloodCase{"rfc2217_doubled_iac", true, {0xFF, 0xFF}}),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

}  // namespace
