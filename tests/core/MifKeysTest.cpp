#include <gtest/gtest.h>

#include "uMifKeys.h"

namespace {

TEST(MifKeys, KeyTextNeedsSixCompleteBytes) {
  TMifKey key{1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(DottedHexToKey("A1.B2.C3...", key));
  EXPECT_FALSE(DottedHexToKey("A1B2C3", key));
  EXPECT_FALSE(DottedHexToKey("A1B2C3D4E5F", key));
  EXPECT_FALSE(DottedHexToKey("A1B2C3D4E5G6", key));
  EXPECT_EQ(key, (TMifKey{1, 2, 3, 4, 5, 6}));  // untouched by the failures
  EXPECT_TRUE(DottedHexToKey("A1.B2.C3.D4.E5.F6", key));
  EXPECT_EQ(key, (TMifKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
  EXPECT_EQ(KeyToDottedHex(key), "A1.B2.C3.D4.E5.F6");
  EXPECT_TRUE(DottedHexToKey("a1b2c3d4e5f6", key));  // either case, dots optional
  EXPECT_FALSE(DottedHexToKey("A1.B2.C3.D4.E5.F6.07", key));
  EXPECT_TRUE(DottedHexToKey("000000000000", key));
  EXPECT_EQ(key, TMifKey{});
}

}  // namespace
