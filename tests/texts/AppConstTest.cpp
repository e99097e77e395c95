// The program's built-in texts in the one registry of the layers' tables:
// there before main, unique, in number order, replaced by the provider of a
// loaded language. With the window's build the platform's table is linked in
// as well (QtTextsTest.cpp), so that the rules below hold across both tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "uAppConst.h"

namespace {

struct TProviderGuard {
  ~TProviderGuard() { SetResStringProvider(nullptr); }
};

// Asked for while the statics are made, before main.
const std::string g_sProductAtStart = LoadResString(rsProductName);

}  // namespace

TEST(ResStrings, TextsAreThereForStaticInitialisers) { EXPECT_EQ(g_sProductAtStart, "Quorvane"); }

TEST(ResStrings, IdsAndNumbersAreUniqueAcrossTablesAndLeaveTheFreeOnesFree) {
  std::set<int> numbers, ids;
  for (const TResStringEntry& e : ResStringTable()) {
    EXPECT_TRUE(numbers.insert(e.m_nNumber).second) << e.m_nNumber;
    EXPECT_TRUE(ids.insert(e.m_nId).second) << e.m_nId;
    EXPECT_GE(e.m_nNumber, 1);
    // 62 to 77: the update check, the single copy, the files; 80, 81: result texts; 84 to 86: the update part;
    // 90: the reader's port went away; 91 to 93: the network ports; 100: the read-back after a write; 110 to 122:
    // what screen readers speak where no caption serves; 123: the search; 130, 131: what came instead of an
    // answer, why a search found none; 140 to 189: pellox-cli, documents and the update part; 200 to 209: the
    // window's waits
    EXPECT_TRUE(e.m_nNumber <= 189 || (e.m_nNumber >= 200 && e.m_nNumber <= 209)) << e.m_nNumber;
  }
  for (int free : {10, 44, 46, 47, 48, 49, 50, 51, 82, 83}) EXPECT_EQ(numbers.count(free), 0u) << free;
}

TEST(ResStrings, TableIsInIncreasingNumberWhateverTheOrderOfRegistration) {
  const std::vector<TResStringEntry>& table = ResStringTable();
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const TResStringEntry& A, const TResStringEntry& B) {
    return A.m_nNumber < B.m_nNumber;
  }));
}

TEST(ResStrings, ProviderWinsWhileInstalledAndOnlyForNumberedTexts) {
  TProviderGuard guard;
  EXPECT_EQ(LoadResString(rsNotResponding), "Device is not responding.");
  SetResStringProvider([](int ANumber, std::string& VText) {
    if (ANumber != 27) return false;
    VText = "Keine Antwort.";
    return true;
  });
  EXPECT_EQ(LoadResString(rsNotResponding), "Keine Antwort.");
  EXPECT_EQ(LoadResString(rsPortBusy), "Port is busy.");  // the provider has no text for it
  EXPECT_EQ(LoadResString(12345), "");                    // no such id
  SetResStringProvider(nullptr);
  EXPECT_EQ(LoadResString(rsNotResponding), "Device is not responding.");
}
