// The request that hands a document to the running copy: what the second
// copy encodes, the window decodes to the same path; the block keeps the
// layout that copies of the program exchange; requests of other shapes are
// ignored as before.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MainHandOver.h"

namespace {

constexpr size_t kMaxBytes = 4096;  // the request channel's limit
constexpr size_t kBlockBytes = COPYDATA_PATH_UNITS * sizeof(char16_t);

std::vector<char16_t> Units(const std::string& ABlock) {
  std::vector<char16_t> units(ABlock.size() / sizeof(char16_t));
  std::memcpy(units.data(), ABlock.data(), units.size() * sizeof(char16_t));
  return units;
}

std::string Block(const std::u16string& AUnits) {
  return std::string(reinterpret_cast<const char*>(AUnits.data()), AUnits.size() * sizeof(char16_t));
}

struct TRoundTrip {
  const char* m_sName;
  std::string m_sPath;
  uintptr_t m_nKind;
  bool m_fWhole;
};
void PrintTo(const TRoundTrip& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class HandOverRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(HandOverRoundTrip, DecodesToThePathItEncodes) {
  const TRoundTrip& c = GetParam();
  const THandOver request = EncodeHandOver(c.m_sPath, kMaxBytes);
  EXPECT_EQ(request.m_nKind, c.m_nKind);
  EXPECT_EQ(request.m_fWhole, c.m_fWhole);
  if (request.m_nKind == COPYDATA_OPEN_DOC) {
    EXPECT_EQ(request.m_sBlock.size(), kBlockBytes);
  }
  // A path too long for any request is not cut: the running copy only comes forward.
  EXPECT_EQ(DecodeHandOver(request.m_nKind, request.m_sBlock), c.m_fWhole ? c.m_sPath : std::string());
}

const std::string kRoomy = "/" + std::string(258, 'd');  // 259 units

INSTANTIATE_TEST_SUITE_P(
    Paths, HandOverRoundTrip,
    ::testing::Values(
        TRoundTrip{"NoDocument", "", COPYDATA_OPEN_DOC, true},
        TRoundTrip{"Plain", "/home/user/site.rcf", COPYDATA_OPEN_DOC, true},
        TRoundTrip{"Cyrillic", "/home/user/Мои документы/Считыватель 1.rcf", COPYDATA_OPEN_DOC, true},
        TRoundTrip{"BeyondTheBasicPlane", "/tmp/\xF0\x9F\x98\x80.rcf", COPYDATA_OPEN_DOC, true},
        // A name may begin with U+FEFF; it is no byte-order mark here.
        TRoundTrip{"LeadingFeff", "\xEF\xBB\xBF/x.rcf", COPYDATA_OPEN_DOC, true},
        TRoundTrip{"FillsTheBlock", kRoomy + "d", COPYDATA_OPEN_DOC, true},
        TRoundTrip{"NoRoomForTheZero", kRoomy + "dd", COPYDATA_OPEN_DOC_BYTES, true},
        TRoundTrip{"PairPastTheBlock", kRoomy + "\xF0\x9F\x98\x80", COPYDATA_OPEN_DOC_BYTES, true},
        TRoundTrip{"NoUtf8", "/tmp/\xff\xfe latin-1 \xe9.rcf", COPYDATA_OPEN_DOC_BYTES, true},
        TRoundTrip{"Overlong", "/tmp/\xC0\xAF.rcf", COPYDATA_OPEN_DOC_BYTES, true},
        TRoundTrip{"AsLongAsTheChannel", "/" + std::string(kMaxBytes - 1, 'd'), COPYDATA_OPEN_DOC_BYTES, true},
        TRoundTrip{"LongerThanTheChannel", "/" + std::string(kMaxBytes, 'd'), COPYDATA_OPEN_DOC_BYTES, false}),
    [](const ::testing::TestParamInfo<TRoundTrip>& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(HandOverBlock, HoldsTheZeroTerminatedPathInUtf16Units) {
  const THandOver request = EncodeHandOver("/a/б", kMaxBytes);
  ASSERT_EQ(request.m_nKind, COPYDATA_OPEN_DOC);
  ASSERT_EQ(request.m_sBlock.size(), size_t{522});
  std::vector<char16_t> expected(COPYDATA_PATH_UNITS, u'\0');
  expected[0] = u'/';
  expected[1] = u'a';
  expected[2] = u'/';
  expected[3] = 0x0431;
  EXPECT_EQ(Units(request.m_sBlock), expected);
  EXPECT_EQ(Units(EncodeHandOver("", kMaxBytes).m_sBlock), std::vector<char16_t>(COPYDATA_PATH_UNITS, u'\0'));
}

TEST(HandOverBlock, BytesGoAsTheyAre) {
  const std::string path = "/tmp/\xff.rcf";
  const THandOver request = EncodeHandOver(path, kMaxBytes);
  EXPECT_EQ(request.m_nKind, COPYDATA_OPEN_DOC_BYTES);
  EXPECT_EQ(request.m_sBlock, path);  // no terminating zero
  const THandOver tooLong = EncodeHandOver(std::string(kMaxBytes + 1, 'd'), kMaxBytes);
  EXPECT_EQ(tooLong.m_nKind, COPYDATA_OPEN_DOC_BYTES);
  EXPECT_TRUE(tooLong.m_sBlock.empty());
}

struct TRequest {
  const char* m_sName;
  uintptr_t m_nKind;
  std::string m_sBlock;
  std::optional<std::string> m_oPath;
};
void PrintTo(const TRequest& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class HandOverRequest : public ::testing::TestWithParam<TRequest> {};

TEST_P(HandOverRequest, IsReadOrIgnored) {
  EXPECT_EQ(DecodeHandOver(GetParam().m_nKind, GetParam().m_sBlock), GetParam().m_oPath);
}

std::u16string Padded(const std::u16string& AUnits, size_t ACount) {
  std::u16string units = AUnits;
  units.resize(ACount, u'\0');
  return units;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HandOverRequest,
    ::testing::Values(
        TRequest{"OtherKind", 2, Block(Padded(u"/x.rcf", COPYDATA_PATH_UNITS)), std::nullopt},
        TRequest{"BlockTooShort", COPYDATA_OPEN_DOC, Block(Padded(u"/x.rcf", COPYDATA_PATH_UNITS - 1)), std::nullopt},
        // Only the block counts: what follows it, and what follows the zero, is not read.
        TRequest{"LongerBlock", COPYDATA_OPEN_DOC, Block(Padded(u"/x.rcf", COPYDATA_PATH_UNITS) + u"/y"), "/x.rcf"},
        TRequest{"AfterTheZero", COPYDATA_OPEN_DOC,
                 Block(Padded(std::u16string(u"/x.rcf\0/y", 9), COPYDATA_PATH_UNITS)), "/x.rcf"},
        TRequest{"NoZero", COPYDATA_OPEN_DOC, Block(std::u16string(COPYDATA_PATH_UNITS, u'd')),
                 std::string(COPYDATA_PATH_UNITS, 'd')},
        TRequest{"ZeroInTheBytes", COPYDATA_OPEN_DOC_BYTES, std::string("/a.rcf\0b", 8), std::nullopt},
        TRequest{"NoBytes", COPYDATA_OPEN_DOC_BYTES, "", ""}),
    [](const ::testing::TestParamInfo<TRequest>& AInfo) { return std::string(AInfo.param.m_sName); });

}  // namespace
