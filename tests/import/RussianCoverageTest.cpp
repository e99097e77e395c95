// The shipped Russian file against the template of every form and of the
// numbered texts, as lng-template writes it: each caption, hint, list item
// and message has a Russian text with the same format fields, so that a new
// caption that stays English fails here. The exceptions below are texts that
// the program replaces at run time and data values that no language changes.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "uIniLanguage.h"

namespace {

const std::map<std::string, std::string> kExceptions = {
    {"TfmMain-Caption", "the window title, which the program builds"},
    {"TfmMain-miPortAuto-Caption", "the Port menu sets it when it opens"},
    {"TfmMain-miPortList-Caption", "stands for the port names"},
    {"TfmMain-miLanguageAuto-Caption", "the Language menu sets it when it opens"},
    {"TfmMain-miLangEnglish-Caption", "the languages' own titles replace it"},
    {"TfmMain-miLangRussian-Caption", "the languages' own titles replace it"},
    {"TfmMain-labRdState-Caption", "the reader's state replaces it"},
    {"TfmMain-edtKey-Text", "a key, a data value"},
    {"TfmMain-lbInCards-Items.Strings(0)", "a card type"},
    {"TfmMain-lbInCards-Items.Strings(1)", "a card type"},
    {"TfmMain-cbWorkMode-Items.Strings(1)", "the name of an output protocol"},
    {"TfmMain-cbWorkMode-Items.Strings(2)", "the name of an output protocol"},
    {"TfmMain-cbWorkMode-Items.Strings(3)", "the name of an output protocol"},
    {"TfmAbout-labAppName-Caption", "the program's name, set at run time"},
    {"TfmAbout-labCopyright-Caption", "the maker's rights line, a build setting"},
    {"Str1", "the program's name"},
    {"Str4", "the maker's web address"},
    {"Str5", "the maker's mail address"},
};
// Lists whose every item is such a text, however many items they hold.
const std::map<std::string, std::string> kExceptionLists = {
    {"TfmMain-cbRdModel-Items.Strings(", "the model names"},
};
// Texts that Russian writes as English does.
const std::set<std::string> kSameInRussian = {"OK"};

using TEntries = std::map<std::string, std::string>;

bool IsException(const std::string& AKey) {
  if (kExceptions.count(AKey)) return true;
  for (const auto& [prefix, why] : kExceptionLists)
    if (AKey.starts_with(prefix)) return true;
  return false;
}

TEntries Section(const TLangIniFile& AFile, const std::string& ASection) {
  TEntries entries;
  for (const TLangIniFile::TLine& line : AFile.ReadSectionValues(ASection))
    if (!line.m_sName.empty()) entries.emplace(line.m_sName, TIniLanguage::DecodeStr(line.m_sValue));
  return entries;
}

bool HasCyrillic(const std::string& AText) {
  // U+0400..U+04FF in UTF-8.
  return AText.find('\xD0') != std::string::npos || AText.find('\xD1') != std::string::npos;
}

// "%d", "%s", "%%" in their order.
std::vector<std::string> FormatFields(const std::string& AText) {
  std::vector<std::string> fields;
  const std::regex field("%[-0-9.]*[a-zA-Z%]");
  for (auto it = std::sregex_iterator(AText.begin(), AText.end(), field); it != std::sregex_iterator(); ++it)
    fields.push_back(it->str());
  return fields;
}

// The template of the forms with their list items, and the numbered texts;
// written once for all tests.
struct TTemplate {
  TTempDir m_oDir{"pellox-lng-"};
  std::unique_ptr<TLangIniFile> m_pFile;
  std::string m_sLog;

  TTemplate() {
    const std::string out = m_oDir.File("template.lng");
    std::vector<std::string> env = ChildEnvironment({"QT_QPA_PLATFORM=", "XDG_CONFIG_HOME="});
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + m_oDir.File("config"));
    TProgram tool(LNG_TEMPLATE_EXE, {"--include", "*-*-items.strings*", out}, env, m_oDir.File("log.txt"));
    if (WaitUntil([&] { return !tool.Running(); }, std::chrono::seconds(60)) && tool.Poll() == 0)
      m_pFile = TLangIniFile::FromFile(out);
    m_sLog = ReadFile(m_oDir.File("log.txt"));
  }
};

const TTemplate& Template() {
  static const TTemplate s_oTemplate;
  return s_oTemplate;
}

class RussianCoverageTest : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    ASSERT_NE(Template().m_pFile, nullptr) << "lng-template failed: " << Template().m_sLog;
    m_aTemplate = Section(*Template().m_pFile, GetParam());
    m_aRussian = Section(*TLangIniFile::FromFile(PELLOX_RUSSIAN_LNG), GetParam());
  }

  TEntries m_aTemplate, m_aRussian;
};

TEST_P(RussianCoverageTest, EveryTextIsTranslated) {
  ASSERT_GT(m_aTemplate.size(), 20u);
  for (const auto& [key, english] : m_aTemplate) {
    if (IsException(key)) continue;
    const auto it = m_aRussian.find(key);
    if (it == m_aRussian.end()) {
      ADD_FAILURE() << key << "=" << english << " has no Russian text";
    } else if (!HasCyrillic(it->second) && !kSameInRussian.count(it->second)) {
      ADD_FAILURE() << key << "=" << it->second << " is not Russian";
    }
  }
}

TEST_P(RussianCoverageTest, TranslationsKeepTheFormatFields) {
  for (const auto& [key, russian] : m_aRussian) {
    const auto it = m_aTemplate.find(key);
    if (it != m_aTemplate.end()) {
      EXPECT_EQ(FormatFields(russian), FormatFields(it->second)) << key << "=" << russian;
    }
  }
}

// An exception that the template no longer has hides nothing; drop it.
TEST(RussianCoverageExceptions, NameTextsOfTheTemplate) {
  ASSERT_NE(Template().m_pFile, nullptr) << "lng-template failed: " << Template().m_sLog;
  TEntries all = Section(*Template().m_pFile, "Forms");
  all.merge(Section(*Template().m_pFile, "Strings"));
  for (const auto& [key, why] : kExceptions) EXPECT_TRUE(all.count(key)) << key << " (" << why << ")";
  for (const auto& [prefix, why] : kExceptionLists) {
    const auto first = all.lower_bound(prefix);
    EXPECT_TRUE(first != all.end() && first->first.starts_with(prefix)) << prefix << " (" << why << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, RussianCoverageTest, testing::Values("Forms", "Strings"));

}  // namespace
