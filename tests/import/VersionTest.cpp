#include <gtest/gtest.h>

#include "uErrors.h"
#include "uUtils.h"

namespace {

constexpr uint32_t Pack(uint32_t AMajor, uint32_t AMinor, uint32_t ARelease, uint32_t ABuild) {
  return AMajor | (AMinor << 8) | (ARelease << 16) | (ABuild << 24);
}

struct TVersionTextCase {
  uint32_t version;
  const char* text;
};

class VersionTextTest : public testing::TestWithParam<TVersionTextCase> {};

TEST_P(VersionTextTest, DropsHighZeroParts) { EXPECT_EQ(VersionText(GetParam().version), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Table, VersionTextTest,
                         testing::Values(TVersionTextCase{0, ""}, TVersionTextCase{Pack(1, 2, 0, 0), "1.2"},
                                         TVersionTextCase{Pack(0, 0, 0, 1), "0.0.0.1"},
                                         TVersionTextCase{Pack(1, 0, 13, 0), "1.0.13"},
                                         TVersionTextCase{Pack(2, 0, 0, 0), "2"},
                                         TVersionTextCase{Pack(0, 0, 0, 5), "0.0.0.5"},
                                         TVersionTextCase{Pack(255, 255, 255, 255), "255.255.255.255"}));

struct TStrToVersionCase {
  const char* text;
  uint32_t version;
};

class StrToVersionTest : public testing::TestWithParam<TStrToVersionCase> {};

TEST_P(StrToVersionTest, PacksWithCarry) {
  uint32_t v = 0xDEADBEEF;
  EXPECT_TRUE(StrToVersion(GetParam().text, v));
  EXPECT_EQ(v, GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrToVersionTest,
    testing::Values(TStrToVersionCase{"1.0.14", Pack(1, 0, 14, 0)}, TStrToVersionCase{"", 0},
                    TStrToVersionCase{"no digits", 0},
                    TStrToVersionCase{"1.256", Pack(1, 0, 1, 0)},  // the minor part carries into release
                    TStrToVersionCase{"1.2.3.4", Pack(1, 2, 3, 4)}, TStrToVersionCase{"1.2.3.4.5", Pack(1, 2, 3, 4)},
                    TStrToVersionCase{"2", Pack(2, 0, 0, 0)}, TStrToVersionCase{"255.255.255.255", 0xFFFFFFFFu},
                    TStrToVersionCase{"0.0.0.256", 0},  // the carry leaves the 32 bits
                    TStrToVersionCase{"1.0.x", Pack(1, 0, 0, 0)}));

TEST(StrToVersionTest, PassesOnConversionErrors) {
  uint32_t v = 0;
  EXPECT_THROW(StrToVersion("1.-", v), EConvertError);
  EXPECT_THROW(StrToVersion("1.99999999999", v), EConvertError);
}

struct TCompareCase {
  uint32_t a, b;
  int result;
};

class CompareVersionTest : public testing::TestWithParam<TCompareCase> {};

TEST_P(CompareVersionTest, RanksFromMajorToBuild) {
  EXPECT_EQ(CompareVersion(GetParam().a, GetParam().b), GetParam().result);
  EXPECT_EQ(CompareVersion(GetParam().b, GetParam().a), -GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Table, CompareVersionTest,
                         testing::Values(TCompareCase{Pack(1, 0, 14, 0), Pack(1, 0, 13, 9), 1},
                                         TCompareCase{Pack(2, 0, 0, 0), Pack(1, 255, 255, 255), 1},
                                         TCompareCase{Pack(1, 0, 0, 1), Pack(1, 0, 0, 0), 1},
                                         TCompareCase{Pack(200, 0, 0, 0), Pack(100, 0, 0, 0), 1},  // unsigned bytes
                                         TCompareCase{Pack(1, 0, 13, 0), Pack(1, 0, 13, 0), 0}, TCompareCase{0, 0, 0}));

}  // namespace
