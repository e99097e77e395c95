// The rules of the reader-model table, which every list of models is made
// from: nothing in it may name two models, and each way through it leads back.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <typeindex>

#include "LanyxK1.h"
#include "uRdIntf.h"
#include "uRdModels.h"

namespace {

std::string Upper(std::string AText) {
  for (char& c : AText) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return AText;
}

TEST(RdModels, KeysNamesAndInfoCodesNameOneModelEach) {
  std::set<std::string> keys, names;
  std::set<int> models, codes;
  for (const TRdModelRow& row : RdModelTable()) {
    EXPECT_NE(row.m_nModel, rd_Undef);
    EXPECT_TRUE(models.insert(row.m_nModel).second) << row.m_sKey;
    EXPECT_NE(std::string(row.m_sKey), "") << row.m_sName;
    EXPECT_NE(std::string(row.m_sName), "") << row.m_sKey;
    // Keys are compared without letter case.
    EXPECT_TRUE(keys.insert(Upper(row.m_sKey)).second) << row.m_sKey;
    EXPECT_TRUE(names.insert(row.m_sName).second) << row.m_sName;
    EXPECT_TRUE(codes.insert(row.m_nInfoCode).second) << row.m_sKey;
  }
  EXPECT_FALSE(RdModelTable().empty());
}

TEST(RdModels, KeyToModelToKey) {
  for (const TRdModelRow& row : RdModelTable()) {
    EXPECT_TRUE(IsRdModel(row.m_nModel)) << row.m_sKey;
    EXPECT_EQ(RdModelFromKey(row.m_sKey), row.m_nModel) << row.m_sKey;
    EXPECT_EQ(RdModelFromKey(Upper(row.m_sKey)), row.m_nModel) << row.m_sKey;
    EXPECT_STREQ(RdModelKey(RdModelFromKey(row.m_sKey)), row.m_sKey);
    EXPECT_STREQ(RdModelName(row.m_nModel), row.m_sName);
  }
}

TEST(RdModels, UndefIsNoModel) {
  EXPECT_FALSE(IsRdModel(rd_Undef));
  EXPECT_STREQ(RdModelKey(rd_Undef), "");
  EXPECT_STREQ(RdModelName(rd_Undef), "");
  EXPECT_EQ(RdModelFromKey(""), rd_Undef);
  EXPECT_EQ(CreateRdIntf(rd_Undef), nullptr);
  for (int code = 0; code < 64; ++code) EXPECT_FALSE(RdModelOffersWorkMode(rd_Undef, code)) << code;
  const TRdModel beyond = static_cast<TRdModel>(RdModelTable().size() + 1);
  EXPECT_FALSE(IsRdModel(beyond));
  EXPECT_EQ(CreateRdIntf(beyond), nullptr);
}

// The model of a reader is the top byte of its information word; a code that
// names no model is a Lanyx-K1's, the old firmware's word 0 among them.
TEST(RdModels, InfoCodeOfNoModelIsALanyxK1) {
  for (int code = 0; code < 256; ++code) {
    TRdModel named = rd_LanyxK1;
    for (const TRdModelRow& row : RdModelTable())
      if (row.m_nInfoCode == code) named = row.m_nModel;
    TRdModel model = rd_Undef;
    bool old = true;
    uint32_t version = 0;
    DecodeRdInfo(static_cast<uint32_t>(code) << 24 | 0x00050403, model, old, version);
    EXPECT_EQ(model, named) << code;
    EXPECT_FALSE(old);
    EXPECT_EQ(RdModelFromInfoCode(static_cast<uint8_t>(code)), named) << code;
  }
  TRdModel model = rd_Undef;
  bool old = false;
  uint32_t version = 1;
  DecodeRdInfo(0, model, old, version);
  EXPECT_EQ(model, rd_LanyxK1);
  EXPECT_TRUE(old);
}

// No two models share a record class, and none is the bare base.
TEST(RdModels, EveryModelHasARecordClassOfItsOwn) {
  std::set<std::type_index> classes{typeid(TADBaseIntf)};
  for (const TRdModelRow& row : RdModelTable()) {
    std::unique_ptr<TADBaseIntf> intf = CreateRdIntf(row.m_nModel);
    ASSERT_NE(intf, nullptr) << row.m_sKey;
    EXPECT_TRUE(classes.insert(typeid(*intf)).second) << row.m_sKey;
  }
}

// Codes outside FMode's six bits are offered by no model.
TEST(RdModels, WorkModesBeyondTheFieldAreNotOffered) {
  for (const TRdModelRow& row : RdModelTable())
    for (int code : {-1, 64, 65}) EXPECT_FALSE(RdModelOffersWorkMode(row.m_nModel, code)) << row.m_sKey << " " << code;
}

}  // namespace
