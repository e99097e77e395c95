// The platform's texts (the message boxes' and the masked edit's) in their
// own table: the same lookup and provider as the program's, and there before
// main as well. Linked beside AppConstTest.cpp, whose rules then cover both tables.

#include <gtest/gtest.h>

#include "qtTexts.h"
#include "uAppConst.h"

namespace {

const std::string g_sOkAtStart = LoadResString(rsMsgOK);

}  // namespace

TEST(QtResStrings, ThereForStaticInitialisers) { EXPECT_EQ(g_sOkAtStart, "OK"); }

TEST(QtResStrings, SameLookupAndProviderAsTheProgramsTexts) {
  const int yes = ResStringNumber(rsMsgYes), saveChanges = ResStringNumber(rsSaveChanges);
  SetResStringProvider([&](int ANumber, std::string& VText) {
    if (ANumber != yes && ANumber != saveChanges) return false;
    VText = ANumber == yes ? "&Ja" : "Speichern?";
    return true;
  });
  EXPECT_EQ(LoadResString(rsMsgYes), "&Ja");
  EXPECT_EQ(LoadResString(rsSaveChanges), "Speichern?");
  EXPECT_EQ(LoadResString(rsMsgNo), "&No");
  SetResStringProvider(nullptr);
  EXPECT_EQ(LoadResString(rsMsgYes), "&Yes");
}
