// The document in memory: brackets, the single notification, the setters.

#include <gtest/gtest.h>

#include "uAppDoc.h"
#include "uErrors.h"

namespace {

class AppDoc : public testing::Test {
protected:
  void SetUp() override {
    m_oDoc.SetOnChange([this](TAppDoc& ASender) {
      EXPECT_EQ(&ASender, &m_oDoc);
      ++m_nNotified;
    });
  }
  // Notifications since the last call.
  int Taken() { return std::exchange(m_nNotified, 0); }

  TAppDoc m_oDoc;
  int m_nNotified = 0;
};

TEST_F(AppDoc, CreatedClosedAndEmpty) {
  TAppDoc doc;
  EXPECT_FALSE(doc.Opened());
  EXPECT_FALSE(doc.Modifyed());
  EXPECT_EQ(doc.RdModel(), rd_Undef);
  EXPECT_EQ(doc.RdIntf(), nullptr);
  EXPECT_EQ(doc.Port(), "");
  EXPECT_EQ(doc.FileName(), "");
  EXPECT_FALSE(doc.OnChange());
}

TEST_F(AppDoc, NewStartsClearedRecord) {
  m_oDoc.SetFileName("/somewhere/old.rcf");
  m_oDoc.New(rd_LanyxK1);
  EXPECT_EQ(Taken(), 1);
  EXPECT_TRUE(m_oDoc.Opened());
  EXPECT_FALSE(m_oDoc.Modifyed());
  EXPECT_EQ(m_oDoc.FileName(), "");
  EXPECT_EQ(m_oDoc.Port(), DOC_PORT_AUTO);
  EXPECT_FALSE(m_oDoc.ChangeFormat());
  ASSERT_NE(dynamic_cast<TLanyxK1Intf*>(m_oDoc.RdIntf()), nullptr);
  EXPECT_EQ(m_oDoc.RdIntf()->FState, -1);
  m_oDoc.New(rd_Undef);
  EXPECT_EQ(m_oDoc.RdIntf(), nullptr);
  EXPECT_TRUE(m_oDoc.Opened());
}

TEST_F(AppDoc, OneNotificationPerOuterBracket) {
  m_oDoc.New(rd_Parvel2K);
  Taken();
  m_oDoc.BeginUpdate();
  m_oDoc.BeginUpdate();
  m_oDoc.SetPort("/dev/ttyS0");
  m_oDoc.SetChangeFormat(true);
  m_oDoc.EndUpdate();
  m_oDoc.SetRdModel(rd_Parvel3K);
  EXPECT_EQ(Taken(), 0);
  m_oDoc.EndUpdate();
  EXPECT_EQ(Taken(), 1);
  m_oDoc.BeginUpdate();
  m_oDoc.EndUpdate();
  EXPECT_EQ(Taken(), 0);
}

TEST_F(AppDoc, CallbackThatChangesNotifiesAgain) {
  m_oDoc.New(rd_LanyxK1);
  Taken();
  m_oDoc.SetOnChange([this](TAppDoc& ASender) {
    ++m_nNotified;
    ASender.SetPort("/dev/ttyS1");  // the second call finds it equal
  });
  m_oDoc.SetPort("/dev/ttyS0");
  EXPECT_EQ(Taken(), 2);
  EXPECT_EQ(m_oDoc.Port(), "/dev/ttyS1");
}

TEST_F(AppDoc, UnbalancedEndIsAnAssertion) { EXPECT_THROW(m_oDoc.EndUpdate(), EAssertionFailed); }

struct TSetterCase {
  const char* m_sName;
  std::function<void(TAppDoc&)> m_fnSame;
  std::function<void(TAppDoc&)> m_fnChange;
};

class AppDocSetters : public testing::TestWithParam<TSetterCase> {};

TEST_P(AppDocSetters, CompareFirstThenMarkModified) {
  TAppDoc doc;
  int notified = 0;
  doc.SetOnChange([&](TAppDoc&) { ++notified; });
  doc.New(rd_Parvel2K);
  notified = 0;
  GetParam().m_fnSame(doc);
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(doc.Modifyed());
  GetParam().m_fnChange(doc);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(doc.Modifyed());
}

INSTANTIATE_TEST_SUITE_P(
    Setters, AppDocSetters,
    testing::Values(
        TSetterCase{"Port", [](TAppDoc& D) { D.SetPort("<auto>"); }, [](TAppDoc& D) { D.SetPort("<AUTO>"); }},
        TSetterCase{"PortEmpty", [](TAppDoc& D) { D.SetPort(DOC_PORT_AUTO); }, [](TAppDoc& D) { D.SetPort(""); }},
        TSetterCase{"ChangeFormat", [](TAppDoc& D) { D.SetChangeFormat(false); },
                    [](TAppDoc& D) { D.SetChangeFormat(true); }},
        TSetterCase{"RdModel", [](TAppDoc& D) { D.SetRdModel(rd_Parvel2K); },
                    [](TAppDoc& D) { D.SetRdModel(rd_LanyxK1); }},
        TSetterCase{"RdModelOutOfRange", [](TAppDoc& D) { D.SetRdModel(static_cast<TRdModel>(7)); },
                    [](TAppDoc& D) { D.SetRdModel(rd_Undef); }},
        TSetterCase{"Modifyed", [](TAppDoc& D) { D.SetModifyed(false); }, [](TAppDoc& D) { D.SetModifyed(true); }},
        TSetterCase{"RdIntfChanged", [](TAppDoc&) {}, [](TAppDoc& D) { D.SetRdIntfChanged(); }}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(AppDoc, ModifyedFalseNotifiesToo) {
  m_oDoc.New(rd_LanyxK1);
  m_oDoc.SetModifyed(true);
  Taken();
  m_oDoc.SetModifyed(false);
  EXPECT_EQ(Taken(), 1);
  EXPECT_FALSE(m_oDoc.Modifyed());
}

TEST_F(AppDoc, ModelChangeCarriesSettingsOver) {
  m_oDoc.New(rd_Parvel2K);
  TADBaseIntf& old = *m_oDoc.RdIntf();
  old.FState = 2;
  old.FMode = 9;
  old.FNoParity = true;
  old.FMfKey = {1, 2, 3, 4, 5, 6};
  old.FKeyBlock = 6;
  old.FUid1K = 0x7F;
  old.FUidUL = 0x80;
  old.m_aRdKeys[0][3] = {9, 9, 9, 9, 9, 9};
  old.m_fRdKeyWritten = true;
  const TRdMfKeys keys = old.m_aRdKeys;
  m_oDoc.SetRdModel(rd_LanyxK1);
  auto* lanyx = dynamic_cast<TLanyxK1Intf*>(m_oDoc.RdIntf());
  ASSERT_NE(lanyx, nullptr);
  EXPECT_EQ(lanyx->FState, -1);
  EXPECT_EQ(lanyx->FMode, 9);
  EXPECT_TRUE(lanyx->FNoParity);
  EXPECT_EQ(lanyx->FMfKey, (TMifKey{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(lanyx->FKeyBlock, 6);
  EXPECT_EQ(lanyx->FUid1K, 0x7Fu);
  EXPECT_EQ(lanyx->FUidUL, 0x80u);
  EXPECT_EQ(lanyx->m_aRdKeys, keys);
  EXPECT_TRUE(lanyx->m_fRdKeyWritten);
  EXPECT_FALSE(lanyx->m_fOldVersion);
  EXPECT_TRUE(m_oDoc.Modifyed());
}

TEST_F(AppDoc, ModelFromAndToUndef) {
  m_oDoc.New(rd_Parvel3K);
  m_oDoc.RdIntf()->FMode = 7;
  m_oDoc.SetRdModel(rd_Undef);
  EXPECT_EQ(m_oDoc.RdIntf(), nullptr);
  m_oDoc.SetRdModel(rd_Parvel2K);
  ASSERT_NE(m_oDoc.RdIntf(), nullptr);
  EXPECT_EQ(m_oDoc.RdIntf()->FMode, 0);  // cleared, nothing to carry over
  EXPECT_EQ(m_oDoc.RdIntf()->FMfKey, (TMifKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(AppDoc, RdIntfChangedWithPendingChangeLeavesModifyed) {
  m_oDoc.New(rd_LanyxK1);
  Taken();
  m_oDoc.BeginUpdate();
  m_oDoc.SetModifyed(true);
  m_oDoc.SetModifyed(false);  // a change is pending, modified is false again
  m_oDoc.SetRdIntfChanged();
  EXPECT_FALSE(m_oDoc.Modifyed());
  m_oDoc.EndUpdate();
  EXPECT_EQ(Taken(), 1);
  m_oDoc.SetRdIntfChanged();
  EXPECT_TRUE(m_oDoc.Modifyed());
  EXPECT_EQ(Taken(), 1);
}

TEST_F(AppDoc, CloseKeepsConfiguration) {
  m_oDoc.New(rd_Parvel2K);
  m_oDoc.SetPort("/dev/ttyS3");
  Taken();
  m_oDoc.Close();
  EXPECT_EQ(Taken(), 1);
  EXPECT_FALSE(m_oDoc.Opened());
  EXPECT_FALSE(m_oDoc.Modifyed());
  EXPECT_EQ(m_oDoc.Port(), "/dev/ttyS3");
  EXPECT_EQ(m_oDoc.RdModel(), rd_Parvel2K);
  EXPECT_NE(m_oDoc.RdIntf(), nullptr);
  m_oDoc.Close();
  EXPECT_EQ(Taken(), 0);
}

TEST_F(AppDoc, BracketClosesWhenTheCallbackThrowsInside) {
  m_oDoc.New(rd_LanyxK1);
  m_oDoc.SetOnChange([](TAppDoc&) { throw Exception("from the window"); });
  EXPECT_THROW(m_oDoc.SetPort("x"), Exception);
  m_oDoc.SetOnChange([this](TAppDoc&) { ++m_nNotified; });
  Taken();
  m_oDoc.SetPort("y");  // the depth went back to 0
  EXPECT_EQ(Taken(), 1);
}

}  // namespace
