#include <gtest/gtest.h>

#include <string>

#include "uMifKeys.h"

namespace {

struct TKeyTextCase {
  const char* m_sText;
  bool m_fValid;
  TMifKey m_oKey;  // what the key holds afterwards
};

class KeyText : public ::testing::TestWithParam<TKeyTextCase> {};

// Six complete bytes, in either case, dots optional; a text that is no key
// leaves the key untouched.
TEST_P(KeyText, NeedsSixCompleteBytes) {
  TMifKey key{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(DottedHexToKey(GetParam().m_sText, key), GetParam().m_fValid);
  EXPECT_EQ(key, GetParam().m_oKey);
}

const TMifKey kUntouched{1, 2, 3, 4, 5, 6}, kRead{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

INSTANTIATE_TEST_SUITE_P(
    Texts, KeyText,
    ::testing::Values(TKeyTextCase{"A1.B2.C3...", false, kUntouched}, TKeyTextCase{"A1B2C3", false, kUntouched},
                      TKeyTextCase{"A1B2C3D4E5F", false, kUntouched}, TKeyTextCase{"A1B2C3D4E5G6", false, kUntouched},
                      TKeyTextCase{"A1.B2.C3.D4.E5.F6.07", false, kUntouched},
                      TKeyTextCase{"A1.B2.C3.D4.E5.F6", true, kRead}, TKeyTextCase{"a1b2c3d4e5f6", true, kRead},
                      TKeyTextCase{"000000000000", true, TMifKey{}}));

TEST(MifKeys, KeyTextIsDottedUpperHex) {
  EXPECT_EQ(KeyToDottedHex(TMifKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}), "A1.B2.C3.D4.E5.F6");
  EXPECT_EQ(KeyToDottedHex(TMifKey{}), "00.00.00.00.00.00");
}

}  // namespace
