// The manifest rules: which entries count, which version wins, how values are
// read (the first of two equal names, a number by its written form) and which
// mistakes are type errors.

#include <gtest/gtest.h>

#include <string>

#include "uAppUpdater.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

// The tables write JSON with ' for ".
std::string J(std::string AText) {
  for (char& c : AText)
    if (c == '\'') c = '"';
  return AText;
}

// A manifest of one Pellox entry with these versions.
std::string Versions(const std::string& AVersions) {
  return J("{'kind': 'updates', 'items': [{'kind': 'updates#software', 'id': 'Pellox', 'versions': [" + AVersions +
           "]}]}");
}

std::string Stable(const std::string& AVersion, const std::string& ALink) {
  return J("{'kind': 'versions#stable', 'version': '" + AVersion + "', 'downloadLink': '" + ALink + "'}");
}

uint32_t V(const std::string& AText) {
  uint32_t v = 0;
  StrToVersion(AText, v);
  return v;
}

struct TManifestCase {
  const char* m_sName;
  const char* m_sRunning;
  std::string m_sJson;
  const char* m_sVersion;  // the offered version; empty: "No updates."
  const char* m_sLink;
};

void PrintTo(const TManifestCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class ManifestTest : public testing::TestWithParam<TManifestCase> {};

TEST_P(ManifestTest, OffersTheHighestNewerVersionWithALink) {
  const TManifestCase& c = GetParam();
  TAppUpdateInfo info;
  info.m_nVersion = V(c.m_sRunning);
  const bool found = ReadUpdateManifest(c.m_sJson, info);
  EXPECT_EQ(found, *c.m_sVersion != '\0');
  if (found) {
    EXPECT_EQ(VersionText(info.m_nVersion), c.m_sVersion);
    EXPECT_EQ(info.m_sFileUrl, c.m_sLink);
  } else {
    EXPECT_EQ(info.m_nVersion, V(c.m_sRunning)) << "the running version stays";
  }
}

const std::string kDeep = std::string(10000, '[') + std::string(10000, ']');

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestTest,
    testing::Values(
        TManifestCase{"NewerVersionIsOffered", "1.0.13", Versions(Stable("1.0.14", "https://h/14.zip")), "1.0.14",
                      "https://h/14.zip"},
        TManifestCase{"TheRunningVersionIsNoUpdate", "1.0.13", Versions(Stable("1.0.13", "https://h/13.zip")), "", ""},
        TManifestCase{"AnOlderVersionIsNoUpdate", "1.0.13", Versions(Stable("1.0.12.200", "https://h/12.zip")), "", ""},
        TManifestCase{"OnlyNewerEntryIsBeta", "1.0.13",
                      Versions(J("{'kind': 'versions#beta', 'version': '1.1', 'downloadLink': 'https://h/b.zip'}")),
                      "1.1", "https://h/b.zip"},
        TManifestCase{"OtherVersionKindsAreSkipped", "1.0.13",
                      Versions(J("{'kind': 'versions#alpha', 'version': '2', 'downloadLink': 'https://h/a.zip'},") +
                               J("{'kind': 'Versions#stable', 'version': '2', 'downloadLink': 'https://h/c.zip'}")),
                      "", ""},
        TManifestCase{"HighestOverBothKindsAndAllEntries", "1.0.13",
                      Versions(Stable("1.0.15", "https://h/15.zip") + "," +
                               J("{'kind': 'versions#beta', 'version': '1.0.17', 'downloadLink': 'https://h/17.zip'}") +
                               "," + Stable("1.0.16", "https://h/16.zip")),
                      "1.0.17", "https://h/17.zip"},
        TManifestCase{
            "EqualVersionsKeepTheFirstLink", "1.0.13",
            Versions(Stable("1.0.14", "https://h/first.zip") + "," + Stable("1.0.14.0", "https://h/second.zip")),
            "1.0.14", "https://h/first.zip"},
        TManifestCase{"NewerVersionWithoutLinkIsPassedOver", "1.0.13",
                      Versions(J("{'kind': 'versions#stable', 'version': '1.0.30'},") + Stable("1.0.20", "") + "," +
                               Stable("1.0.14", "https://h/14.zip")),
                      "1.0.14", "https://h/14.zip"},
        TManifestCase{"OlderEntryNeverReplacesANewerOne", "1.0.13",
                      Versions(Stable("1.0.20", "https://h/20.zip") + "," + Stable("1.0.15", "https://h/15.zip")),
                      "1.0.20", "https://h/20.zip"},
        TManifestCase{"TwoPelloxItemsBothCount", "1.0.13",
                      J("{'kind': 'updates', 'items': [") +
                          J("{'kind': 'updates#software', 'id': 'Pellox', 'versions': [") +
                          Stable("1.0.14", "https://h/14.zip") + "]}," +
                          J("{'kind': 'updates#software', 'id': 'Pellox', 'versions': [") +
                          Stable("1.0.15", "https://h/15.zip") + "]}]}",
                      "1.0.15", "https://h/15.zip"},
        TManifestCase{"IdInAnotherLetterCaseIsIgnored", "1.0.13",
                      J("{'kind': 'updates', 'items': [{'kind': 'updates#software', 'id': 'pellox', 'versions': [") +
                          Stable("1.0.14", "https://h/14.zip") + "]}]}",
                      "", ""},
        TManifestCase{"OtherSoftwareKindIsIgnored", "1.0.13",
                      J("{'kind': 'updates', 'items': [{'kind': 'updates#firmware', 'id': 'Pellox', 'versions': [") +
                          Stable("1.0.14", "https://h/14.zip") + "]}]}",
                      "", ""},
        TManifestCase{"AnotherTopLevelKindIsNoUpdate", "1.0.13",
                      J("{'kind': 'update', 'items': [{'kind': 'updates#software', 'id': 'Pellox', 'versions': [") +
                          Stable("1.0.14", "https://h/14.zip") + "]}]}",
                      "", ""},
        TManifestCase{"NamesCompareExactly", "1.0.13",
                      Versions(J("{'Kind': 'versions#stable', 'version': '2', 'downloadLink': 'https://h/2.zip'},") +
                               J("{'kind': 'versions#stable', 'Version': '3', 'downloadLink': 'https://h/3.zip'}")),
                      "", ""},
        TManifestCase{"FirstOfTwoEqualNamesCounts", "1.0.13",
                      J("{'kind': 'updates', 'kind': 'other', 'items': [{'kind': 'updates#software', 'id': 'Pellox', "
                        "'id': 'Other', 'versions': [{'kind': 'versions#stable', 'version': '1.0.20', "
                        "'version': '1.0.40', 'downloadLink': 'https://h/first.zip', 'downloadLink': "
                        "'https://h/second.zip'}]}], 'items': 5}"),
                      "1.0.20", "https://h/first.zip"},
        TManifestCase{"AnEmptyFirstLinkIsNotReplacedByASecond", "1.0.13",
                      Versions(J("{'kind': 'versions#stable', 'version': '1.0.20', 'downloadLink': '', "
                                 "'downloadLink': 'https://h/20.zip'}")),
                      "", ""},
        TManifestCase{"NumberIsReadByItsWrittenForm", "1.2",
                      Versions(J("{'kind': 'versions#stable', 'version': 1.10, 'downloadLink': 'https://h/110.zip'}")),
                      "1.10", "https://h/110.zip"},
        TManifestCase{"IntegerVersionAndNumberLink", "1.0.13",
                      Versions(J("{'kind': 'versions#stable', 'version': 2, 'downloadLink': 17}")), "2", "17"},
        TManifestCase{"NullOrObjectLinkIsEmpty", "1.0.13",
                      Versions(J("{'kind': 'versions#stable', 'version': '3', 'downloadLink': null},") +
                               J("{'kind': 'versions#stable', 'version': '2', 'downloadLink': {'a': 'b'}}")),
                      "", ""},
        TManifestCase{"ANegativeVersionIsSkipped", "1.0.13",
                      Versions(Stable("-1", "https://h/evil.zip") + "," + Stable("1.0.14", "https://h/14.zip")),
                      "1.0.14", "https://h/14.zip"},
        TManifestCase{"ANegativeNumberIsSkipped", "1.0.13",
                      Versions(J("{'kind': 'versions#stable', 'version': -1, 'downloadLink': 'https://h/evil.zip'}")),
                      "", ""},
        TManifestCase{"APlusSignIsSkipped", "1.0.13", Versions(Stable("+9", "https://h/evil.zip")), "", ""},
        TManifestCase{"TextAfterAZeroIsSkipped", "1.0.13", Versions(Stable("9.0\\u0000evil", "https://h/evil.zip")), "",
                      ""},
        TManifestCase{"BlanksAndLettersAreSkipped", "1.0.13",
                      Versions(Stable(" 9", "https://h/a.zip") + "," + Stable("9 ", "https://h/b.zip") + "," +
                               Stable("v9", "https://h/c.zip") + "," + Stable("", "https://h/d.zip") + "," +
                               J("{'kind': 'versions#stable', 'version': 1e3, 'downloadLink': 'https://h/e.zip'}")),
                      "", ""},
        TManifestCase{"APartAbove255StillCarries", "1.0", Versions(Stable("1.256", "https://h/c.zip")), "1.0.1",
                      "https://h/c.zip"},
        TManifestCase{"DeepValuesAreReadPastWithoutHarm", "1.0.13",
                      Versions(J("{'kind': 'versions#stable', 'version': '1.0.14', 'downloadLink': 'https://h/14.zip', "
                                 "'extra': ") +
                               kDeep + "}"),
                      "1.0.14", "https://h/14.zip"},
        TManifestCase{"ByteOrderMarkIsAllowed", "1.0.13",
                      "\xEF\xBB\xBF" + Versions(Stable("1.0.14", "https://h/14.zip")), "1.0.14", "https://h/14.zip"},
        TManifestCase{"MissingItemsIsNoUpdate", "1.0.13", J("{'kind': 'updates'}"), "", ""},
        TManifestCase{"ItemsOfAnotherTypeAreNotLookedAtUnderAnotherKind", "1.0.13", J("{'kind': 'other', 'items': 5}"),
                      "", ""},
        TManifestCase{"VersionsOfAnIgnoredItemAreNotLookedAt", "1.0.13",
                      J("{'kind': 'updates', 'items': [{'kind': 'updates#software', 'id': 'Other', 'versions': 5}]}"),
                      "", ""},
        TManifestCase{"EmptyTextIsNoJson", "1.0.13", "", "", ""},
        TManifestCase{"CutShortIsNoJson", "1.0.13", Versions(Stable("1.0.14", "https://h/14.zip")).substr(0, 40), "",
                      ""},
        TManifestCase{"TrailingTextIsNoJson", "1.0.13", Versions(Stable("1.0.14", "https://h/14.zip")) + " x", "", ""},
        TManifestCase{"InvalidUtf8IsNoJson", "1.0.13", Versions(Stable("1.0.14", "https://h/\xFF.zip")), "", ""},
        TManifestCase{"HtmlErrorPageIsNoJson", "1.0.13", "<html><body>Quota exceeded</body></html>", "", ""}),
    [](const testing::TestParamInfo<TManifestCase>& AInfo) { return AInfo.param.m_sName; });

struct TTypeErrorCase {
  const char* m_sName;
  std::string m_sJson;
  const char* m_sPath;
};

void PrintTo(const TTypeErrorCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class ManifestTypeErrorTest : public testing::TestWithParam<TTypeErrorCase> {};

TEST_P(ManifestTypeErrorTest, RaisesWithThePlace) {
  TAppUpdateInfo info;
  try {
    ReadUpdateManifest(GetParam().m_sJson, info);
    FAIL() << "no type error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string("The update manifest is not valid: wrong type at ") + GetParam().m_sPath + ".");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestTypeErrorTest,
    testing::Values(
        TTypeErrorCase{"TopLevelArray", "[]", "/"}, TTypeErrorCase{"TopLevelString", J("'updates'"), "/"},
        TTypeErrorCase{"TopLevelNull", "null", "/"},
        TTypeErrorCase{"ItemsObject", J("{'kind': 'updates', 'items': {}}"), "/items"},
        TTypeErrorCase{"ItemsString", J("{'kind': 'updates', 'items': 'x'}"), "/items"},
        TTypeErrorCase{"ItemEntryNumber",
                       J("{'kind': 'updates', 'items': [{'kind': 'updates#software', 'id': 'Other'}, 5]}"), "/items/1"},
        TTypeErrorCase{
            "VersionsObject",
            J("{'kind': 'updates', 'items': [{'kind': 'updates#software', 'id': 'Pellox', 'versions': {}}]}"),
            "/items/0/versions"},
        TTypeErrorCase{"VersionEntryArray", Versions(Stable("1.0.14", "https://h/14.zip") + ", []"),
                       "/items/0/versions/1"}),
    [](const testing::TestParamInfo<TTypeErrorCase>& AInfo) { return AInfo.param.m_sName; });

// Beyond the deepest level the manifest uses, values are kept as empty
// containers: their kind still decides a type error.
TEST(ManifestTest, ADeepContainerKeepsItsKind) {
  TAppUpdateInfo info;
  EXPECT_FALSE(ReadUpdateManifest(Versions(J("{'kind': 'versions#stable', 'version': ['1.0.14'], 'downloadLink': "
                                             "'https://h/14.zip'}")),
                                  info));
}

}  // namespace
