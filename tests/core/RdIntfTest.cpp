// The configuration record of each model: defaults, Clear, carry-over, the
// old layout, model keys.

#include <gtest/gtest.h>

#include "uAppDoc.h"

namespace {

constexpr TMifKey kFF = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void ExpectCleared(const TADBaseIntf& A) {
  EXPECT_EQ(A.FState, -1);
  EXPECT_EQ(A.FMode, 0);
  EXPECT_FALSE(A.FNoParity);
  EXPECT_EQ(A.FMfKey, kFF);
  EXPECT_EQ(A.FKeyBlock, 0);
  EXPECT_EQ(A.FUid1K, 0u);
  EXPECT_EQ(A.FUidUL, 0u);
  for (const auto& row : A.m_aRdKeys)
    for (const TMifKey& k : row) EXPECT_EQ(k, kFF);
}

void Scribble(TADBaseIntf& A) {
  A.FState = 3;
  A.FMode = 5;
  A.FNoParity = true;
  A.FMfKey = {1, 2, 3, 4, 5, 6};
  A.FKeyBlock = 9;
  A.FUid1K = 0x81;
  A.FUidUL = 0x72;
  A.m_aRdKeys[1][15] = {7, 7, 7, 7, 7, 7};
  A.m_fRdKeyWritten = true;
}

class RdIntfByModel : public testing::TestWithParam<TRdModelRow> {};

TEST_P(RdIntfByModel, ClearGivesDefaultsAndKeepsWrittenFlag) {
  std::unique_ptr<TADBaseIntf> intf = CreateRdIntf(GetParam().m_nModel);
  ASSERT_NE(intf, nullptr);
  ExpectCleared(*intf);
  EXPECT_FALSE(intf->m_fRdKeyWritten);
  Scribble(*intf);
  intf->Clear();
  ExpectCleared(*intf);
  EXPECT_TRUE(intf->m_fRdKeyWritten);
}

// The old layout is the detected reader's: never copied, and new records start without it.
TEST_P(RdIntfByModel, CarryOverLeavesTheOldLayoutBehind) {
  TLanyxK1Intf old;
  old.m_fOldVersion = true;
  std::unique_ptr<TADBaseIntf> next = CreateRdIntf(GetParam().m_nModel);
  EXPECT_FALSE(next->OldVersion());
  next->AssignSettings(old);
  EXPECT_FALSE(next->OldVersion());
}

INSTANTIATE_TEST_SUITE_P(Models, RdIntfByModel, testing::ValuesIn(RdModelTable()),
                         [](const testing::TestParamInfo<TRdModelRow>& AInfo) { return AInfo.param.m_sKey; });

TEST(RdIntf, ClassesByModel) {
  EXPECT_EQ(CreateRdIntf(rd_Undef), nullptr);
  EXPECT_NE(dynamic_cast<TLanyxK1Intf*>(CreateRdIntf(rd_LanyxK1).get()), nullptr);
  EXPECT_NE(dynamic_cast<TParvel2KIntf*>(CreateRdIntf(rd_Parvel2K).get()), nullptr);
  EXPECT_NE(dynamic_cast<TParvel3KIntf*>(CreateRdIntf(rd_Parvel3K).get()), nullptr);
}

TEST(RdIntf, LanyxClearResetsOldVersion) {
  TLanyxK1Intf intf;
  intf.m_fOldVersion = true;
  intf.Clear();
  EXPECT_FALSE(intf.m_fOldVersion);
}

// Only a Lanyx-K1 has the older layout of the UID-4 options.
TEST(RdIntf, OldLayoutIsALanyxK1s) {
  TLanyxK1Intf lanyx;
  EXPECT_TRUE(lanyx.SetOldVersion(true));
  EXPECT_TRUE(lanyx.OldVersion());
  EXPECT_FALSE(lanyx.SetOldVersion(true));
  EXPECT_TRUE(lanyx.SetOldVersion(false));
  EXPECT_FALSE(lanyx.OldVersion());
  for (TRdModel model : {rd_Parvel2K, rd_Parvel3K}) {
    std::unique_ptr<TADBaseIntf> parvel = CreateRdIntf(model);
    EXPECT_FALSE(parvel->SetOldVersion(true));
    EXPECT_FALSE(parvel->OldVersion());
  }
}

TEST(RdIntf, CarryOverCopiesAllButState) {
  TParvel2KIntf old;
  Scribble(old);
  TLanyxK1Intf next;
  next.m_fOldVersion = false;
  next.AssignSettings(old);
  EXPECT_EQ(next.FState, -1);
  EXPECT_EQ(next.FMode, 5);
  EXPECT_TRUE(next.FNoParity);
  EXPECT_EQ(next.FMfKey, old.FMfKey);
  EXPECT_EQ(next.FKeyBlock, 9);
  EXPECT_EQ(next.FUid1K, 0x81u);
  EXPECT_EQ(next.FUidUL, 0x72u);
  EXPECT_EQ(next.m_aRdKeys, old.m_aRdKeys);
  EXPECT_TRUE(next.m_fRdKeyWritten);
  EXPECT_FALSE(next.m_fOldVersion);
}

struct TKeyCase {
  const char* m_sKey;
  TRdModel m_eModel;
};

class ModelKeys : public testing::TestWithParam<TKeyCase> {};

TEST_P(ModelKeys, FromKey) { EXPECT_EQ(RdModelFromKey(GetParam().m_sKey), GetParam().m_eModel); }

INSTANTIATE_TEST_SUITE_P(Keys, ModelKeys,
                         testing::Values(TKeyCase{"lanyxk1", rd_LanyxK1}, TKeyCase{"LanyxK1", rd_LanyxK1},
                                         TKeyCase{"pv2k", rd_Parvel2K}, TKeyCase{"PV3K", rd_Parvel3K},
                                         TKeyCase{"", rd_Undef}, TKeyCase{"pv", rd_Undef},
                                         TKeyCase{"pv2k ", rd_Undef}));

// The keys that documents already hold.
TEST(ModelKeys, OfTheFiles) {
  EXPECT_STREQ(RdModelKey(rd_Undef), "");
  EXPECT_STREQ(RdModelKey(rd_LanyxK1), "lanyxk1");
  EXPECT_STREQ(RdModelKey(rd_Parvel2K), "pv2k");
  EXPECT_STREQ(RdModelKey(rd_Parvel3K), "pv3k");
}

}  // namespace
