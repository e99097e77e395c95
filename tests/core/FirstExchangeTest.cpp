// The sequence counter starts at 0 and steps before each exchange, so the
// first exchange of the program carries 1. Its own executable: nothing may
// have talked to a reader before.
#include "LanyxK1.h"
#include "SimFixture.h"

namespace {

class FirstExchangeTest : public SimFixture {};

TEST_F(FirstExchangeTest, VersionQueryCarriesSequenceOne) {
  StartSim(Fast());
  Connect();
  uint32_t info = 0;
  ASSERT_EQ(RdGetVersion(info), 0);
  EXPECT_EQ(Sim().Frames(), (std::vector<TBytes>{{0x02, 0x01, 0x06, 0x28, 0x31, 0x00}}));
}

}  // namespace
