// The reader connection end to end: frames on the wire, answer assembly over
// a real port, timeouts and tries, a port that goes away.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "LanyxK1.h"
#include "SimFixture.h"
#include "Vandrel.h"
#include "VandrelFake.h"
#include "uErrors.h"
#include "uReaderSession.h"

namespace {

using readersim::TReaderSimOptions;
using Clock = std::chrono::steady_clock;

class ConnectionTest : public SimFixture {};

TEST_F(ConnectionTest, RequestsCarryTheirFramesAndConsecutiveSequences) {
  StartSim(Fast());
  Connect();
  uint32_t info = 0;
  int state, mode;
  bool noParity;
  uint32_t u4, u7;
  ASSERT_EQ(RdGetVersion(info), 0);
  ASSERT_EQ(RdReadConfig(state, mode, noParity, u4, u7), 0);
  ASSERT_EQ(RdWriteConfig(17, true, 0x1A5, 0), 0);
  const std::vector<TBytes> frames = Sim().Frames();
  ASSERT_EQ(frames.size(), 3u);
  const uint8_t seq = frames[0][1];
  EXPECT_EQ(frames[0], BuildFrame(0x28, seq, {}));
  EXPECT_EQ(frames[1], BuildFrame(0x2A, uint8_t(seq + 1), {0x00}));
  EXPECT_EQ(frames[2], BuildFrame(0x1C, uint8_t(seq + 2), {0x51, 0xA5, 0x00}));
}

TEST_F(ConnectionTest, ProbeSendsSequenceOneWithItsDataByte) {
  StartSim(Fast());
  uint32_t value = 0;
  ASSERT_EQ(ProbePort(Sim().Path(), 1, false, value), 0);
  ASSERT_EQ(Sim().Frames().size(), 1u);
  EXPECT_EQ(Sim().Frames()[0], (TBytes{0x02, 0x01, 0x07, 0x28, 0x00, 0x32, 0x00}));
}

struct TShapeCase {
  const char* m_sName;
  bool m_fPacing, m_fSplit;
  int m_nNoise;
  bool m_fNoiseStart;
};

class AnswerShapeTest : public SimFixture, public ::testing::WithParamInterface<TShapeCase> {};

// Each shape is accepted on the first try, with the reader's configuration intact.
TEST_P(AnswerShapeTest, AcceptedOnFirstTry) {
  const TShapeCase& c = GetParam();
  TReaderSimOptions o;
  o.m_fPacing = c.m_fPacing;
  o.m_fSplit = c.m_fSplit;
  o.m_nNoise = c.m_nNoise;
  o.m_fNoiseStart = c.m_fNoiseStart;
  StartSim(WithKnownConfig(o));
  Connect();
  TBytes answer;
  ASSERT_EQ(Exchange(0x2A, {0x00}, 3, 1500, answer), 0);
  EXPECT_EQ(answer, (TBytes{0x55, 0x03, 0x47, 0x21, 0x80}));
  EXPECT_EQ(Sim().FrameCount(0x2A), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AnswerShapeTest,
    ::testing::Values(TShapeCase{"plain", false, false, 0, false}, TShapeCase{"paced", true, false, 0, false},
                      TShapeCase{"split", false, true, 0, false}, TShapeCase{"paced_split", true, true, 0, false},
                      TShapeCase{"noise", false, false, 20, false}, TShapeCase{"split_noise", false, true, 30, false},
                      // 02 FF FF + 60 bytes fill the buffer before the answer completes
                      TShapeCase{"start_byte_in_noise", false, false, 60, true},
                      TShapeCase{"start_byte_in_noise_paced", true, true, 60, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(ConnectionTest, BadChecksumEndsTheExchangeWithoutRetry) {
  TReaderSimOptions o = Fast();
  o.m_fBadChecksum = true;
  StartSim(o);
  Connect();
  TBytes answer{0x01};
  EXPECT_EQ(Exchange(0x2A, {0x00}, 3, 1500, answer), 0);
  EXPECT_TRUE(answer.empty());
  EXPECT_EQ(Sim().FrameCount(0x2A), 1);
  int state = -1, mode = -1;
  bool noParity = false;
  uint32_t u4 = 9, u7 = 9;
  EXPECT_EQ(RdReadConfig(state, mode, noParity, u4, u7), RD_BAD_ANSWER);
  EXPECT_EQ(Sim().FrameCount(0x2A), 2);
  EXPECT_EQ(state, -1);  // outputs untouched on failure
}

// The one slow test: three full tries of 1000 ms.
TEST_F(ConnectionTest, SilentReaderGetsThreeTriesAndThreeClears) {
  TReaderSimOptions o = Fast();
  o.m_fSilent = true;
  StartSim(o);
  Connect();
  const int clears = VdlFakeClearCount();
  const auto start = Clock::now();
  TBytes answer;
  EXPECT_EQ(Exchange(0x1C, {1, 0, 0}, 3, 1000, answer), RD_NO_ANSWER);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(elapsed, 2990);  // each try waited its full time
  EXPECT_TRUE(WaitUntil([&] { return Sim().FrameCount(0x1C) >= 3; }));
  EXPECT_EQ(Sim().FrameCount(0x1C), 3);
  EXPECT_EQ(VdlFakeClearCount() - clears, 3);
  EXPECT_TRUE(IsReaderPortOpen());  // silence is no reason to give up the port
}

TEST_F(ConnectionTest, EndlessNoiseDoesNotOutlastTheTimeout) {
  TReaderSimOptions o;  // paced: about 2 s of noise before the answer
  o.m_nNoise = 2000;
  StartSim(o);
  Connect();
  const auto start = Clock::now();
  TBytes answer;
  EXPECT_EQ(Exchange(0x2A, {0x00}, 1, 300, answer), RD_NO_FRAME);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));  // not until the noise ends
  // The message says what came: a count of the noise's bytes.
  unsigned count = 0;
  const std::string text = ResultText(RD_NO_FRAME);
  EXPECT_EQ(std::sscanf(text.c_str(), "The device sent %u bytes, but no answer.", &count), 1) << text;
  EXPECT_GT(count, 0u);
  EXPECT_LT(count, 2000u);
  EXPECT_TRUE(IsReaderPortOpen());
}

TEST_F(ConnectionTest, ExchangeWithoutTriesFails) {
  StartSim(Fast());
  Connect();
  TBytes answer;
  EXPECT_EQ(Exchange(0x28, {}, 0, 500, answer), VDL_E_FAIL);
  EXPECT_EQ(Sim().FrameCount(), 0);
  EXPECT_TRUE(IsReaderPortOpen());
}

TEST_F(ConnectionTest, UnpluggedAdapterClosesTheConnectionAndTheNextCommandReopens) {
  TReaderSimOptions o = Fast();
  o.m_nDropAfter = 1;
  const std::string link = NextLink();
  o.m_sLink = link;
  StartSim(o);
  Connect();
  uint32_t info = 0;
  ASSERT_EQ(RdGetVersion(info), 0);

  int state = -1, mode = -1;
  bool noParity = false;
  uint32_t u4 = 0, u7 = 0;
  const int32_t r = RdReadConfig(state, mode, noParity, u4, u7);
  EXPECT_EQ(r, VDL_E_PORT_IO);
  EXPECT_EQ(ResultText(r), "Error port.");
  EXPECT_FALSE(IsReaderPortOpen());
  EXPECT_TRUE(Sim().Dropped());
  // Until it is opened again, a command gives the same failure and sends nothing.
  EXPECT_EQ(RdGetVersion(info), VDL_E_PORT_IO);

  // The adapter comes back under the same name; the caller reopens as every command does.
  StopSims();
  TReaderSimOptions back = Fast();
  back.m_sLink = link;
  back.m_nState = 2;
  StartSim(back);
  if (!IsReaderPortOpen()) CheckResult(OpenReaderPort(link, 1, false));
  EXPECT_EQ(RdReadConfig(state, mode, noParity, u4, u7), 0);
  EXPECT_EQ(state, 2);
}

TEST_F(ConnectionTest, PortVanishingDuringTheWaitEndsItEarly) {
  TReaderSimOptions o = Fast();
  o.m_fSilent = true;
  StartSim(o);
  Connect();
  std::thread unplug([&] {
    WaitUntil([&] { return Sim().FrameCount() >= 1; });
    StopSims();
  });
  const auto start = Clock::now();
  TBytes answer;
  const int32_t r = Exchange(0x2A, {0x00}, 3, 1500, answer);
  unplug.join();
  EXPECT_EQ(r, VDL_E_PORT_IO);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4500));  // not all the tries
  EXPECT_FALSE(IsReaderPortOpen());
}

// Several readers at once, one session and one thread each: every session
// keeps its own port and sequence, and every answer reaches its own session.
TEST_F(ConnectionTest, SessionsOnTheirOwnThreadsWorkAtOnce) {
  constexpr int SESSIONS = 8, READS = 12;
  std::vector<std::string> ports;
  for (int i = 0; i < SESSIONS; ++i) {
    TReaderSimOptions o = Fast();
    o.m_nMode = static_cast<uint8_t>(i + 1);  // each reader tells itself apart
    ports.push_back(StartSim(o).Path());
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < SESSIONS; ++i) {
    threads.emplace_back([&, i] {
      TReaderSession session;
      session.SetPort(ports[i]);
      session.SetTwoStopBits(false);
      try {
        session.Open();
        for (int n = 0; n < READS; ++n)
          if (session.ReadConfig().m_oFormat.m_nMode != i + 1) ++wrong;
        session.WriteConfig({i + 1, false, uint32_t(i), 0});
      } catch (const Exception&) {
        ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  for (int i = 0; i < SESSIONS; ++i) {
    const std::vector<TBytes> frames = Sim(i).Frames();
    ASSERT_EQ(frames.size(), size_t(READS + 1)) << i;
    for (int n = 0; n < READS + 1; ++n) EXPECT_EQ(frames[n][1], n + 1) << i << " " << n;
    EXPECT_EQ(Sim(i).Config()[1], i) << i;
  }
  EXPECT_FALSE(IsReaderPortOpen());  // the default session took no part
}

}  // namespace
