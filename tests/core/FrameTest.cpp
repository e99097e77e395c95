// Frames, answer assembly, the information word and the result texts: no port involved.
#include <gtest/gtest.h>

#include "LanyxK1.h"
#include "LanyxK1Answer.h"
#include "Vandrel.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

TEST(BuildFrame, ProbeFrames) {
  EXPECT_EQ(BuildFrame(0x28, 1, {}), (TBytes{0x02, 0x01, 0x06, 0x28, 0x31, 0x00}));
  EXPECT_EQ(BuildFrame(0x28, 1, {0x00}), (TBytes{0x02, 0x01, 0x07, 0x28, 0x00, 0x32, 0x00}));
}

TEST(BuildFrame, ChecksumCarriesIntoHighByte) {
  TBytes data(40, 0xFF);
  TBytes f = BuildFrame(0x5F, 0xFF, data);
  ASSERT_EQ(f.size(), 46u);
  unsigned sum = 0x02 + 0xFF + 46 + 0x5F + 40 * 0xFF;
  EXPECT_EQ(f[44], sum & 0xFF);
  EXPECT_EQ(f[45], (sum >> 8) & 0xFF);
}

TEST(BuildFrame, RejectsPayloadBeyondLengthByte) {
  EXPECT_THROW(BuildFrame(0x28, 1, TBytes(250)), EAssertionFailed);
  EXPECT_EQ(BuildFrame(0x28, 1, TBytes(249)).size(), 255u);
}

struct TParseCase {
  const char* m_sName;
  TBytes m_aBytes;
  TBytes m_aPayload;
};

class ParseFrameTest : public ::testing::TestWithParam<TParseCase> {};

TEST_P(ParseFrameTest, Payload) {
  const TParseCase& c = GetParam();
  TBytes payload{0xEE};
  uint8_t seq = 0, cmd = 0;
  ParseFrame(c.m_aBytes.data(), static_cast<int>(c.m_aBytes.size()), payload, seq, cmd);
  EXPECT_EQ(payload, c.m_aPayload);
}

const TBytes kReadConfigAnswer = BuildFrame(0x2A, 9, {0x55, 0x03, 0x47, 0x21, 0x80});

TBytes WithBadChecksum(TBytes AFrame) {
  AFrame.back() ^= 0x01;
  return AFrame;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseFrameTest,
                         ::testing::Values(TParseCase{"valid", kReadConfigAnswer, {0x55, 0x03, 0x47, 0x21, 0x80}},
                                           TParseCase{"empty_payload", BuildFrame(0x1C, 1, {}), {}},
                                           TParseCase{"bad_checksum", WithBadChecksum(kReadConfigAnswer), {}},
                                           TParseCase{"no_start_byte", {0x03, 0x01, 0x06, 0x28, 0x31, 0x00}, {}},
                                           TParseCase{"fewer_than_six", {0x02, 0x01, 0x06, 0x28, 0x31}, {}},
                                           TParseCase{"length_below_six", {0x02, 0x01, 0x03, 0x28, 0x2E, 0x00}, {}},
                                           TParseCase{"length_beyond_bytes", {0x02, 0x01, 0x09, 0x28, 0x34, 0x00}, {}}),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(ParseFrame, ReportsSequenceAndCommand) {
  TBytes payload;
  uint8_t seq = 0, cmd = 0;
  ParseFrame(kReadConfigAnswer.data(), static_cast<int>(kReadConfigAnswer.size()), payload, seq, cmd);
  EXPECT_EQ(seq, 9);
  EXPECT_EQ(cmd, 0x2A);
}

// Feeds the chunks one after the other, as far as the buffer takes them (the
// rest of a chunk follows in the next commit, as a port read would give it).
struct TFeedResult {
  bool m_fComplete = false;
  size_t m_nUsed = 0;  // bytes taken when the frame completed
  TBytes m_aPayload;
};

TFeedResult Feed(const std::vector<TBytes>& AChunks) {
  TAnswerAssembler a;
  TFeedResult r;
  for (const TBytes& chunk : AChunks) {
    size_t pos = 0;
    while (pos < chunk.size()) {
      int n = std::min(a.FreeCount(), static_cast<int>(chunk.size() - pos));
      std::copy(chunk.begin() + pos, chunk.begin() + pos + n, a.FreeSpace());
      pos += n;
      r.m_nUsed += n;
      if (a.Commit(n, r.m_aPayload)) {
        r.m_fComplete = true;
        return r;
      }
    }
  }
  return r;
}

TBytes Cat(std::initializer_list<TBytes> AParts) {
  TBytes all;
  for (const TBytes& p : AParts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<TBytes> Bytewise(const TBytes& A) {
  std::vector<TBytes> v;
  for (uint8_t b : A) v.push_back({b});
  return v;
}

const TBytes kPayload{0x55, 0x03, 0x47, 0x21, 0x80};
const TBytes kNoise60(60, 0xA7);
const TBytes kFalseStart{0x02, 0x00, 0xFF};  // length byte 0xFF

struct TAssemblyCase {
  const char* m_sName;
  std::vector<TBytes> m_aChunks;
  bool m_fComplete;
  TBytes m_aPayload;
};

class AnswerAssemblyTest : public ::testing::TestWithParam<TAssemblyCase> {};

TEST_P(AnswerAssemblyTest, Result) {
  const TAssemblyCase& c = GetParam();
  TFeedResult r = Feed(c.m_aChunks);
  EXPECT_EQ(r.m_fComplete, c.m_fComplete);
  EXPECT_EQ(r.m_aPayload, c.m_aPayload);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerAssemblyTest,
    ::testing::Values(
        TAssemblyCase{"whole", {kReadConfigAnswer}, true, kPayload},
        TAssemblyCase{"byte_by_byte", Bytewise(kReadConfigAnswer), true, kPayload},
        TAssemblyCase{"cut_off", {TBytes(kReadConfigAnswer.begin(), kReadConfigAnswer.end() - 1)}, false, {}},
        TAssemblyCase{"noise_before", {{0x11, 0x00, 0xFF, 0x55}, kReadConfigAnswer}, true, kPayload},
        TAssemblyCase{"noise_in_same_read", {Cat({{0x11, 0x00, 0x55}, kReadConfigAnswer})}, true, kPayload},
        // A false start byte holds the buffer until it is full, then the scan
        // resumes at the next start byte.
        TAssemblyCase{"false_start_then_full", {Cat({kFalseStart, kNoise60, kReadConfigAnswer})}, true, kPayload},
        TAssemblyCase{"false_start_bytewise", Bytewise(Cat({kFalseStart, kNoise60, kReadConfigAnswer})), true,
                      kPayload},
        // The answer is already whole in the full buffer: taken without more input.
        TAssemblyCase{"false_start_answer_inside_full_buffer",
                      {Cat({kFalseStart, TBytes(50, 0xA7), kReadConfigAnswer})},
                      true,
                      kPayload},
        TAssemblyCase{"false_start_not_full", {Cat({kFalseStart, {0x11}, kReadConfigAnswer})}, false, {}},
        TAssemblyCase{"bad_checksum", {WithBadChecksum(kReadConfigAnswer)}, true, {}},
        TAssemblyCase{"length_below_six", {{0x02, 0x01, 0x03, 0x2A, 0x55, 0x00}}, true, {}},
        TAssemblyCase{"endless_start_bytes", {TBytes(200, 0x02)}, true, {}},
        TAssemblyCase{"random_without_start", {TBytes(500, 0x5A)}, false, {}},
        // A frame of 80 bytes never fits; its tail holds no start byte, so nothing is taken.
        TAssemblyCase{"longer_than_buffer", {BuildFrame(0x2A, 1, TBytes(74, 0x55))}, false, {}}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(AnswerAssembly, CompletesOnTheLastByte) {
  TFeedResult r = Feed({Cat({kReadConfigAnswer, {0x02, 0x01}})});
  EXPECT_TRUE(r.m_fComplete);
  EXPECT_EQ(r.m_nUsed, kReadConfigAnswer.size() + 2);  // one read took everything
  TFeedResult b = Feed(Bytewise(Cat({{0x33}, kReadConfigAnswer, {0x44}})));
  EXPECT_TRUE(b.m_fComplete);
  EXPECT_EQ(b.m_nUsed, kReadConfigAnswer.size() + 1);
}

struct TInfoCase {
  uint32_t m_nInfo;
  TRdModel m_eModel;
  bool m_fOld;
  uint32_t m_nVersion;
  const char* m_sVersion;
};

class DecodeRdInfoTest : public ::testing::TestWithParam<TInfoCase> {};

TEST_P(DecodeRdInfoTest, ModelAndVersion) {
  const TInfoCase& c = GetParam();
  TRdModel model = rd_Undef;
  bool old = !c.m_fOld;
  uint32_t version = 0xDEAD;
  DecodeRdInfo(c.m_nInfo, model, old, version);
  EXPECT_EQ(model, c.m_eModel);
  EXPECT_EQ(old, c.m_fOld);
  EXPECT_EQ(version, c.m_nVersion);
  EXPECT_EQ(VersionText(version), c.m_sVersion);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeRdInfoTest,
                         ::testing::Values(TInfoCase{0, rd_LanyxK1, true, 0, ""},
                                           // answer bytes 55 04 03 02 01
                                           TInfoCase{0x01020304, rd_Parvel2K, false, 0x04030201, "1.2.3.4"},
                                           // answer bytes 55 00 00 05 02
                                           TInfoCase{0x02050000, rd_Parvel3K, false, 0x00000502, "2.5"},
                                           // a code that names no model
                                           TInfoCase{0xFE000201, rd_LanyxK1, false, 0x010200FE, "254.0.2.1"}));

struct TTextCase {
  int32_t m_nCode;
  const char* m_sText;
};

class ResultTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(ResultTextTest, Text) {
  EXPECT_EQ(ResultText(GetParam().m_nCode), GetParam().m_sText);
  try {
    CheckResult(GetParam().m_nCode);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().m_sText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultTextTest,
    ::testing::Values(
        TTextCase{VDL_E_PORT_NOT_EXIST, "Port not exist."}, TTextCase{VDL_E_PORT_BUSY, "Port is busy."},
        TTextCase{VDL_E_PORT_IO, "Error port."}, TTextCase{VDL_E_PORT_CONFIG, "Error configure the port."},
        TTextCase{static_cast<int32_t>(0x80040208), "Unable to load \"FTD2XX.DLL\"."},
        TTextCase{VDL_E_OUT_OF_MEMORY, "Not enough memory."},
        TTextCase{VDL_E_TOO_MANY_FILES, "No more ports can be opened: the limit of open files is reached."},
        TTextCase{-100, "Device is not responding."}, TTextCase{-101, "Device has returned an incorrect response."},
        TTextCase{-151, "Checksum error."}, TTextCase{-152, "Invalid command (not listed)."},
        TTextCase{-153, "Incorrect data."},
        TTextCase{-154, "Device resources are exhausted (tried to record a key out of range)."},
        TTextCase{-155, "Hardware failure in the performance of (card not answer)."},
        TTextCase{-156, "The validity of the card is not detected."},
        TTextCase{-157, "Card gave unrecognized response."}, TTextCase{-158, "Error authorization cards."},
        TTextCase{-159, "Card refuse to execute commands / Can not write to memory."},
        TTextCase{-160, "Error -10: The reader reported an unknown status."},
        TTextCase{-1, "Error -1: No serial port could be opened."},
        TTextCase{-150 - 0xFF, "Error -255: The reader reported an unknown status."},
        TTextCase{-150, "Error -150: The reader reported an unknown status."}));

// Every result text comes from the one text lookup, so that a language file
// can replace it: here a provider that gives each number's text as "T<n>"
// (the format of "Error %d: %s" as "E%d:%s").
class ResultTextLookupTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(ResultTextLookupTest, ComesFromTheLanguage) {
  SetResStringProvider([](int ANumber, std::string& VText) {
    VText = ANumber == ResStringNumber(rsErrorCode) ? "E%d:%s" : "T" + std::to_string(ANumber);
    return true;
  });
  EXPECT_EQ(ResultText(GetParam().m_nCode), GetParam().m_sText);
  SetResStringProvider(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultTextLookupTest,
                         ::testing::Values(TTextCase{VDL_E_PORT_IO, "T23"}, TTextCase{-100, "T27"},
                                           TTextCase{-159, "T37"}, TTextCase{-1, "E-1:T80"},
                                           TTextCase{-160, "E-10:T81"}, TTextCase{-150, "E-150:T81"}));

TEST(ResultText, LibraryCodeShownAsItIsWithLibraryText) {
  const std::string text = ResultText(VDL_E_ACCESS_DENIED);
  const std::string head = "Error " + std::to_string(VDL_E_ACCESS_DENIED) + ": ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(head.size()), VDL_GetErrorText(VDL_E_ACCESS_DENIED));
}

TEST(CheckResult, SuccessDoesNotRaise) {
  EXPECT_NO_THROW(CheckResult(0));
  EXPECT_NO_THROW(CheckResult(5));
}

}  // namespace

// Two frames in one read: the second stays held and is judged by itself.
TEST(AnswerAssembly, TheFrameBehindAFrameIsKept) {
  const TBytes first = BuildFrame(0x28, 1, {0x55, 2, 1, 0, 1});
  const TBytes second = BuildFrame(0x2A, 2, {0x55, 3, 0x47, 0x21, 0x80});
  TAnswerAssembler a;
  const TBytes both = Cat({first, second, {0x02}});
  std::copy(both.begin(), both.end(), a.FreeSpace());
  TBytes payload;
  ASSERT_TRUE(a.Commit(static_cast<int>(both.size()), payload));
  EXPECT_EQ(a.Seq(), 1);
  EXPECT_EQ(a.Cmd(), 0x28);
  ASSERT_TRUE(a.Commit(0, payload));
  EXPECT_EQ(payload, (TBytes{0x55, 3, 0x47, 0x21, 0x80}));
  EXPECT_EQ(a.Seq(), 2);
  EXPECT_EQ(a.Cmd(), 0x2A);
  EXPECT_FALSE(a.Commit(0, payload));
  EXPECT_EQ(a.Count(), 1) << "the start of a third";
}
