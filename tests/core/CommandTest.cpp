// Every reader command against the virtual reader: request data, answer judgement, effect.
#include <functional>
#include <optional>

#include "LanyxK1.h"
#include "SimFixture.h"
#include "Vandrel.h"
#include "uErrors.h"
#include "uReaderSession.h"
#include "uUtils.h"

namespace {

using readersim::TReaderSimOptions;

class CommandTest : public SimFixture {};

TEST_F(CommandTest, ReadConfigDecodesTheFourBytes) {
  StartSim(WithKnownConfig(Fast()));
  Connect();
  int state = 0, mode = 0;
  bool noParity = false;
  uint32_t u4 = 0, u7 = 0;
  ASSERT_EQ(RdReadConfig(state, mode, noParity, u4, u7), 0);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(mode, 7);
  EXPECT_TRUE(noParity);
  EXPECT_EQ(u4, 0x21u);
  EXPECT_EQ(u7, 0x80u);
}

TEST_F(CommandTest, WriteConfigSendsModeWithParityFlagAndLowBytes) {
  StartSim(Fast());
  Connect();
  ASSERT_EQ(RdWriteConfig(17, true, 0x1A5, 0), 0);
  EXPECT_EQ(Sim().Config(), (std::array<uint8_t, 3>{0x51, 0xA5, 0x00}));
  ASSERT_EQ(RdWriteConfig(0x47, false, 0x01, 0x180), 0);  // bits above the mode's six are dropped
  EXPECT_EQ(Sim().Config(), (std::array<uint8_t, 3>{0x07, 0x01, 0x80}));
}

struct TVersionCase {
  uint32_t m_nInfo;
  bool m_fOldFirmware;
  TRdModel m_eModel;
  const char* m_sFound;
};

class VersionTest : public SimFixture, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(VersionTest, FoundReaderText) {
  TReaderSimOptions o = Fast();
  o.m_nInfo = GetParam().m_nInfo;
  o.m_fOldFirmware = GetParam().m_fOldFirmware;
  StartSim(o);
  Connect();
  uint32_t info = 7;
  ASSERT_EQ(RdGetVersion(info), 0);
  EXPECT_EQ(info, GetParam().m_fOldFirmware ? 0 : GetParam().m_nInfo);
  TRdModel model = rd_Undef;
  bool old = false;
  uint32_t version = 0;
  DecodeRdInfo(info, model, old, version);
  EXPECT_EQ(model, GetParam().m_eModel);
  EXPECT_EQ(old, GetParam().m_fOldFirmware);
  EXPECT_EQ(FormatStr(LoadResString(rsReaderFound), RdModelName(model), VersionText(version)), GetParam().m_sFound);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionTest,
                         ::testing::Values(TVersionCase{0x01020304, false, rd_Parvel2K,
                                                        "Reader found Parvel 2K v1.2.3.4"},
                                           TVersionCase{0x02050000, false, rd_Parvel3K, "Reader found Parvel 3K v2.5"},
                                           TVersionCase{0, true, rd_LanyxK1, "Reader found Lanyx-K1 v"}));

// One call of each command, by its code.
int32_t RunCommand(uint8_t ACmd) {
  uint32_t info = 0, u4 = 0, u7 = 0;
  int state = 0, mode = 0;
  bool noParity = false;
  const TMifKey key{1, 2, 3, 4, 5, 6};
  switch (ACmd) {
    case 0x28: return RdGetVersion(info);
    case 0x2A: return RdReadConfig(state, mode, noParity, u4, u7);
    case 0x1C: return RdWriteConfig(1, false, 0, 0);
    case 0x1A: return RdWriteCodeKey(key, 4);
    case 0x5F: return RdWriteKey(3, true, key);
  }
  ADD_FAILURE() << "no command " << int(ACmd);
  return 0;
}

struct TJudgeCase {
  const char* m_sName;
  uint8_t m_nCmd;
  TBytes m_aPayload;
  int32_t m_nResult;
};

class JudgementTest : public SimFixture, public ::testing::WithParamInterface<TJudgeCase> {};

TEST_P(JudgementTest, Result) {
  TReaderSimOptions o = Fast();
  o.m_aAnswerFor[GetParam().m_nCmd] = GetParam().m_aPayload;
  StartSim(o);
  Connect();
  EXPECT_EQ(RunCommand(GetParam().m_nCmd), GetParam().m_nResult);
  EXPECT_EQ(Sim().FrameCount(GetParam().m_nCmd), 1);  // a reader status is never retried
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JudgementTest,
    ::testing::Values(
        TJudgeCase{"read_config_3_data_bytes", 0x2A, {0x55, 0x03, 0x47, 0x21}, RD_BAD_ANSWER},
        TJudgeCase{"read_config_empty", 0x2A, {}, RD_BAD_ANSWER}, TJudgeCase{"read_config_status", 0x2A, {0x03}, -153},
        TJudgeCase{"version_status_4_is_old_firmware", 0x28, {0x04}, 0},
        TJudgeCase{"version_short", 0x28, {0x55, 1, 2, 3}, RD_BAD_ANSWER},
        TJudgeCase{"version_status", 0x28, {0x02}, -152}, TJudgeCase{"write_config_ok", 0x1C, {0x55}, 0},
        TJudgeCase{"write_config_status", 0x1C, {0x01}, -151},
        TJudgeCase{"write_config_empty", 0x1C, {}, RD_BAD_ANSWER}, TJudgeCase{"code_key_status", 0x1A, {0x09}, -159},
        TJudgeCase{"code_key_high_status", 0x1A, {0x0A}, -160}, TJudgeCase{"write_key_status", 0x5F, {0x04}, -154}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(CommandTest, CodeKeySwitchesTheReaderState) {
  StartSim(Fast());
  Connect();
  const TMifKey key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  ASSERT_EQ(RdWriteCodeKey(key, 0x105), 0);
  EXPECT_EQ(Sim().CodeKey(), key);
  EXPECT_EQ(Sim().CodeBlock(), 0x05);
  EXPECT_EQ(Sim().State(), 3);
  ASSERT_EQ(RdWriteCodeKey(TMifKey{}, 0), 0);
  EXPECT_EQ(Sim().State(), 0);
}

TEST_F(CommandTest, KeyTableReachesTheReader) {
  StartSim(Fast());
  Connect();
  readersim::TKeyTable want{};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 16; ++i) {
      TMifKey key;
      for (int b = 0; b < 6; ++b) key[b] = static_cast<uint8_t>(row * 0x80 + i * 8 + b);
      want[row][i] = key;
      ASSERT_EQ(RdWriteKey(i, row == 1, key), 0);
    }
  EXPECT_EQ(Sim().Keys(), want);
  EXPECT_EQ(RdWriteKey(16, false, TMifKey{}), -154);
  EXPECT_EQ(ResultText(-154), "Device resources are exhausted (tried to record a key out of range).");
}

TEST_F(CommandTest, ReaderRejectsUnknownCommandsAndWrongLengths) {
  StartSim(Fast());
  Connect();
  TBytes answer;
  ASSERT_EQ(Exchange(0x77, {}, 1, 500, answer), 0);
  EXPECT_EQ(answer, TBytes{0x02});
  ASSERT_EQ(Exchange(0x1C, {1, 2}, 1, 500, answer), 0);
  EXPECT_EQ(answer, TBytes{0x03});
}

}  // namespace

// ---- The reader session's whole steps, on a session of their own.
namespace {

class SessionTest : public SimFixture {
protected:
  // A session on the first reader, open.
  TReaderSession& Open(TReaderSimOptions AOptions = Fast()) {
    m_oSession.SetPort(StartSim(AOptions).Path());
    m_oSession.Open();
    return m_oSession;
  }
  // The message of the Exception that AStep raises; empty when none.
  template <typename F>
  static std::string Raised(F&& AStep) {
    try {
      AStep();
    } catch (const Exception& e) {
      return e.what();
    }
    return {};
  }

  TReaderSession m_oSession;
};

TEST_F(SessionTest, ReadAndWriteTakeTheOutputFormatWhole) {
  TReaderSession& s = Open(WithKnownConfig(Fast()));
  const TReaderConfig c = s.ReadConfig();
  EXPECT_EQ(c.m_nState, 3);
  EXPECT_EQ(c.m_oFormat, (TOutFormat{7, true, 0x21, 0x80}));
  s.WriteConfig({17, true, 0x1A5, 0});
  EXPECT_EQ(Sim().Config(), (std::array<uint8_t, 3>{0x51, 0xA5, 0x00}));
  EXPECT_EQ(s.ReadStateOrUnknown(), 3);
}

TEST_F(SessionTest, FailuresRaiseTheResultText) {
  TReaderSimOptions o = Fast();
  o.m_aAnswerFor[0x2A] = {0x03};
  o.m_aAnswerFor[0x1C] = {0x01};
  TReaderSession& s = Open(o);
  EXPECT_EQ(Raised([&] { s.ReadConfig(); }), ResultText(-153));
  EXPECT_EQ(Raised([&] { s.WriteConfig({}); }), ResultText(-151));
  EXPECT_EQ(s.ReadStateOrUnknown(), -1);  // best effort: no exception
  TReaderSession missing;
  missing.SetPort(MissingPort());
  EXPECT_EQ(Raised([&] { missing.Open(); }), ResultText(VDL_E_PORT_NOT_EXIST));
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(SessionTest, VersionQueryGivesTheDecodedReaderOrNone) {
  TReaderSimOptions o = Fast();
  o.m_nInfo = 0x02050000;
  TReaderSession& s = Open(o);
  const std::optional<TReaderInfo> reader = s.QueryVersion();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->m_nModel, rd_Parvel3K);
  EXPECT_FALSE(reader->m_fOldFirmware);
  EXPECT_EQ(FoundReaderText(*reader), "Reader found Parvel 3K v2.5");

  TReaderSimOptions refusing = Fast();
  refusing.m_aAnswerFor[0x28] = {0x02};
  TReaderSession other;
  other.SetPort(StartSim(refusing).Path());
  other.Open();
  EXPECT_FALSE(other.QueryVersion());
}

// A version query whose answer comes after its 500 ms: that answer arrives
// while the configuration read waits, and is no configuration.
struct TLateCase {
  const char* m_sName;
  uint32_t m_nDelayMs;  // every answer this late
  bool m_fPacing;
  bool m_fSilentVersion;  // the version query gets no answer at all
  int m_nSeq, m_nCmd;     // the answers' sequence and command bytes; -1: the request's
};

class LateAnswerTest : public SessionTest, public ::testing::WithParamInterface<TLateCase> {};

TEST_P(LateAnswerTest, TheReadGetsItsOwnAnswer) {
  const TLateCase& c = GetParam();
  TReaderSimOptions o = WithKnownConfig(Fast());
  o.m_nDelayMs = c.m_nDelayMs;
  o.m_fPacing = c.m_fPacing;
  if (c.m_fSilentVersion) o.m_aSilentCommands = {0x28};
  o.m_nAnswerSeq = c.m_nSeq;
  o.m_nAnswerCmd = c.m_nCmd;
  TReaderSession& s = Open(o);
  EXPECT_FALSE(s.QueryVersion()) << "timed out";
  const TReaderConfig config = s.ReadConfig();
  EXPECT_EQ(config.m_nState, 3);
  EXPECT_EQ(config.m_oFormat, (TOutFormat{7, true, 0x21, 0x80}));
  // The line goes on as usual.
  s.WriteConfig({1, false, 0, 0});
  EXPECT_EQ(s.ReadConfig().m_oFormat, (TOutFormat{1, false, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateAnswerTest,
    ::testing::Values(TLateCase{"late_550", 550, false, false, -1, -1}, TLateCase{"late_600", 600, true, false, -1, -1},
                      // Firmware that fills the bytes otherwise: nothing names the exchange that timed out.
                      TLateCase{"fixed_bytes", 0, false, true, 0x00, 0x00},
                      TLateCase{"fixed_command", 0, false, true, -1, 0x28}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(SessionTest, CodeKeyGivesTheStateItLeaves) {
  TReaderSession& s = Open();
  const TMifKey key{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  EXPECT_EQ(s.ApplyCodeKey(key, 5), 3);
  EXPECT_EQ(Sim().CodeKey(), key);
  EXPECT_EQ(s.ApplyCodeKey(TMifKey{}, 0), 0);
}

TEST_F(SessionTest, FailedCodeKeyRaisesWithoutReadingTheState) {
  TReaderSimOptions o = Fast();
  o.m_aAnswerFor[0x1A] = {0x04};
  TReaderSession& s = Open(o);
  EXPECT_EQ(Raised([&] { s.ApplyCodeKey({1, 2, 3, 4, 5, 6}, 1); }), ResultText(-154));
  EXPECT_EQ(Sim().FrameCount(0x2A), 0);
}

TEST_F(SessionTest, StateAfterTheCodeKeyIsBestEffort) {
  TReaderSimOptions o = Fast();
  o.m_aAnswerFor[0x2A] = {0x03};
  TReaderSession& s = Open(o);
  EXPECT_EQ(s.ApplyCodeKey({1, 2, 3, 4, 5, 6}, 1), -1);
  EXPECT_EQ(Sim().CodeBlock(), 1);
}

TEST_F(SessionTest, KeyTableGoesKeyAThenKeyB) {
  TReaderSession& s = Open();
  TRdMfKeys keys{};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 16; ++i) keys[row][i] = {uint8_t(row), uint8_t(i), 0xC0, 0xC1, 0xC2, 0xC3};
  s.WriteKeyTable(keys);
  const std::vector<TBytes> frames = Sim().Frames();
  ASSERT_EQ(frames.size(), 32u);
  for (size_t n = 0; n < frames.size(); ++n) {
    const uint8_t row = n < 16 ? 0 : 1, entry = n % 16;
    EXPECT_EQ(frames[n], BuildFrame(0x5F, uint8_t(n + 1), {row, entry, row, entry, 0xC0, 0xC1, 0xC2, 0xC3})) << n;
  }
  readersim::TKeyTable want{};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 16; ++i) want[row][i] = keys[row][i];
  EXPECT_EQ(Sim().Keys(), want);
}

TEST_F(SessionTest, KeyTableStopsAtTheFirstFailure) {
  TReaderSimOptions o = Fast();
  o.m_nDropAfter = 5;  // the adapter goes with the sixth key
  TReaderSession& s = Open(o);
  TRdMfKeys keys{};
  for (auto& row : keys) row.fill({1, 1, 1, 1, 1, 1});
  EXPECT_EQ(Raised([&] { s.WriteKeyTable(keys); }), ResultText(VDL_E_PORT_IO));
  const readersim::TKeyTable got = Sim().Keys();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got[0][i] == readersim::TKey({1, 1, 1, 1, 1, 1}), i < 5) << i;
  EXPECT_FALSE(s.IsOpen());  // the next step opens the port again
}

// The adapter goes with the request after the first answer. The step that
// meets the loss ends with "Error port.", the best-effort ones too, and so
// does every later step of the operation, without a frame.
struct TLossCase {
  const char* m_sName;
  void (*m_pStep)(TReaderSession&);
};
void PrintTo(const TLossCase& ACase, std::ostream* VOut) { *VOut << ACase.m_sName; }

const TLossCase kLossSteps[] = {
    {"version", [](TReaderSession& S) { S.QueryVersion(); }},
    {"read", [](TReaderSession& S) { S.ReadConfig(); }},
    {"state", [](TReaderSession& S) { S.ReadStateOrUnknown(); }},
    {"write", [](TReaderSession& S) { S.WriteConfig({}); }},
    {"code_key",
     [](TReaderSession& S) {
       S.ApplyCodeKey({1, 2, 3, 4, 5, 6}, 1);
     }},
    {"key",
     [](TReaderSession& S) {
       S.WriteKey(0, false, {1, 2, 3, 4, 5, 6});
     }},
};

class SessionLineLossTest : public SessionTest, public ::testing::WithParamInterface<TLossCase> {};

TEST_P(SessionLineLossTest, TheStepAndTheRestOfTheOperationEndWithErrorPort) {
  TReaderSimOptions o = Fast();
  o.m_nDropAfter = 1;
  TReaderSession& s = Open(o);
  ASSERT_TRUE(s.QueryVersion());
  EXPECT_EQ(Raised([&] { GetParam().m_pStep(s); }), "Error port.");
  EXPECT_FALSE(s.IsOpen());
  const int frames = Sim().FrameCount();
  for (const TLossCase& next : kLossSteps) EXPECT_EQ(Raised([&] { next.m_pStep(s); }), "Error port.") << next.m_sName;
  EXPECT_EQ(Sim().FrameCount(), frames);  // nothing is written to the closed port
}

INSTANTIATE_TEST_SUITE_P(Steps, SessionLineLossTest, ::testing::ValuesIn(kLossSteps),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(SessionTest, EachSessionCountsItsOwnSequence) {
  StartSim(Fast());
  Connect();  // the default session, as the free functions use it
  uint32_t info = 0;
  ASSERT_EQ(RdGetVersion(info), 0);
  ASSERT_EQ(RdGetVersion(info), 0);
  TReaderSession& s = Open();  // the second reader
  ASSERT_TRUE(s.QueryVersion());
  ASSERT_EQ(RdGetVersion(info), 0);
  const std::vector<TBytes> a = Sim(0).Frames(), b = Sim(1).Frames();
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0][1], 1);
  EXPECT_EQ(a[2][1], uint8_t(a[1][1] + 1));
  EXPECT_TRUE(DefaultReaderSession().IsOpen());
}

}  // namespace
