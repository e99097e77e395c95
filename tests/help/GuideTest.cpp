// The shipped guides, English (help/) and Russian (help/ru/): every page of
// one has its counterpart in the other, every link and picture resolves,
// every caption that a page quotes (<span class="ui">, a menu path split at
// " > ") is one that the guide's language file gives, and the compiled files
// find the troubleshooting pages by the words that their messages use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HtmlHelp.h"
#include "HtmlHelpData.h"
#include "HtmlHelpIndex.h"
#include "MainLogic.h"
#include "TestSupport.h"
#include "uIniLanguage.h"

namespace {

namespace fs = std::filesystem;

struct TGuide {
  const char* name;
  const char* folder;    // below help/
  const char* project;   // its .hhp
  const char* language;  // its language file in Languages/
  const char* compiled;  // the built help file
};

const TGuide kGuides[] = {
    {"English", "", "Pellox.hhp", "Pellox-English.lng", PELLOX_HELP_FILE},
    {"Russian", "ru", "Pellox-Russian.hhp", "Pellox-Russian.lng", PELLOX_RUSSIAN_HELP_FILE},
};

fs::path Folder(const TGuide& AGuide) { return fs::path(PELLOX_SOURCE_DIR) / "help" / AGuide.folder; }

std::set<std::string> Files(const fs::path& AFolder, const std::string& AExtension) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(AFolder))
    if (entry.is_regular_file() && entry.path().extension() == AExtension) names.insert(entry.path().filename());
  return names;
}

std::vector<std::string> Matches(const std::string& AText, const std::regex& APattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(AText.begin(), AText.end(), APattern); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

// A regular expression that matches the text, with APlaceholders standing for any text.
std::regex Pattern(const std::string& AText, const std::regex& APlaceholders) {
  const std::string escaped = std::regex_replace(AText, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  return std::regex(std::regex_replace(escaped, APlaceholders, ".*"));
}

const std::regex kHref(R"re(<a\s[^>]*href="([^"]*)")re", std::regex::icase);
const std::regex kImage(R"re(<img\s[^>]*src="([^"]*)")re", std::regex::icase);
const std::regex kId(R"re(\sid="([^"]*)")re", std::regex::icase);
const std::regex kCaption(R"re(<span class="ui">([^<]*)</span>)re");
const std::regex kLocal(R"re(<param name="Local" value="([^"]*)")re", std::regex::icase);

// The pages of a project's [FILES], in order.
std::vector<std::string> ProjectPages(const TGuide& AGuide) {
  std::vector<std::string> pages;
  bool files = false;
  std::istringstream lines(ReadFile(Folder(AGuide) / AGuide.project));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '[') files = line == "[FILES]";
    if (files && line.size() > 5 && line.compare(line.size() - 5, 5, ".html") == 0) pages.push_back(line);
  }
  return pages;
}

std::string ContentsFile(const TGuide& AGuide) { return fs::path(AGuide.project).replace_extension(".hhc").string(); }

class GuideTest : public testing::TestWithParam<TGuide> {};

// Links within the guide name a page of it, and a part of that page that is
// there; pictures lie in its folder; every page is in the project and the contents.
TEST_P(GuideTest, LinksAndPicturesResolve) {
  const fs::path folder = Folder(GetParam());
  const std::set<std::string> pages = Files(folder, ".html");
  ASSERT_FALSE(pages.empty());
  std::map<std::string, std::set<std::string>> ids;
  for (const std::string& page : pages)
    for (const std::string& id : Matches(ReadFile(folder / page), kId)) ids[page].insert(id);
  for (const std::string& page : pages) {
    const std::string html = ReadFile(folder / page);
    for (const std::string& link : Matches(html, kHref)) {
      if (link.rfind("https://", 0) == 0 || link.rfind("mailto:", 0) == 0) continue;
      const size_t hash = link.find('#');
      const std::string target = hash == 0 ? page : link.substr(0, hash);
      EXPECT_TRUE(pages.count(target)) << page << ": " << link;
      if (hash != std::string::npos) {
        EXPECT_TRUE(ids[target].count(link.substr(hash + 1))) << page << ": " << link;
      }
    }
    for (const std::string& image : Matches(html, kImage))
      EXPECT_TRUE(fs::is_regular_file(folder / image)) << page << ": " << image;
  }
  const std::vector<std::string> project = ProjectPages(GetParam());
  EXPECT_EQ(std::set<std::string>(project.begin(), project.end()), pages);
  const std::vector<std::string> contents = Matches(ReadFile(folder / ContentsFile(GetParam())), kLocal);
  EXPECT_EQ(std::set<std::string>(contents.begin(), contents.end()), pages);
}

// The captions of the language file, without the "&" that marks their key,
// and the numbered texts; a text with "%s" or "%d" stands for what fills it.
struct TCaptions {
  std::set<std::string> m_aTexts;
  std::vector<std::regex> m_aFormats;

  explicit TCaptions(const std::string& AFile) {
    const auto ini = TLangIniFile::FromFile(AFile);
    for (const char* section : {"Forms", "Strings"})
      for (const TLangIniFile::TLine& line : ini->ReadSectionValues(section))
        Add(TIniLanguage::DecodeStr(line.m_sValue));
    // The work modes and models are names, the same in every language file that leaves them out.
    for (const TWorkMode& mode : WorkModes) Add(mode.m_sCaption);
  }
  void Add(std::string AText) {
    std::string text;
    for (size_t i = 0; i < AText.size(); ++i) {
      // "&&" is an "&" of the text.
      if (AText[i] == '&' && (i + 1 == AText.size() || AText[++i] != '&')) {
        if (i < AText.size()) text += AText[i];
        continue;
      }
      text += AText[i];
    }
    if (text.find('%') != std::string::npos) m_aFormats.push_back(Pattern(text, std::regex("%[sd]")));
    m_aTexts.insert(text);
    // A label's caption is quoted without its colon, a command's without its dots.
    for (const char* end : {":", "..."})
      if (text.size() > strlen(end) && text.compare(text.size() - strlen(end), strlen(end), end) == 0)
        m_aTexts.insert(text.substr(0, text.size() - strlen(end)));
  }
  bool Has(const std::string& ACaption) const {
    if (m_aTexts.count(ACaption)) return true;
    for (const std::regex& format : m_aFormats)
      if (std::regex_match(ACaption, format)) return true;
    return false;
  }
};

TEST_P(GuideTest, QuotedCaptionsAreTheLanguageFiles) {
  const TCaptions captions(std::string(PELLOX_SOURCE_DIR) + "/Languages/" + GetParam().language);
  ASSERT_TRUE(captions.Has(GetParam().name == std::string("Russian") ? "Справка" : "Help"));
  size_t quoted = 0;
  for (const std::string& page : Files(Folder(GetParam()), ".html"))
    for (const std::string& span : Matches(ReadFile(Folder(GetParam()) / page), kCaption)) {
      // As the page shows it: a line break is a blank.
      const std::string path = std::regex_replace(DecodeHtmlEntities(span), std::regex("\\s+"), " ");
      size_t start = 0, end;
      do {
        end = path.find(" > ", start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_TRUE(captions.Has(part)) << page << ": \"" << part << "\" of \"" << path << "\"";
        ++quoted;
        start = end + 3;
      } while (end != std::string::npos);
    }
  EXPECT_GT(quoted, 100u);
}

// A message in Russian is one of the language file's numbered texts: "%s"
// and "%d" there, "..." in the page and a port before it ("/dev/ttyUSB2: ")
// stand for what the program fills in.
TEST(GuidesTest, RussianMessagesAreTheLanguageFiles) {
  const TGuide& russian = kGuides[1];
  const auto ini = TLangIniFile::FromFile(std::string(PELLOX_SOURCE_DIR) + "/Languages/" + russian.language);
  std::vector<std::pair<std::string, std::regex>> texts;
  for (const TLangIniFile::TLine& line : ini->ReadSectionValues("Strings")) {
    const std::string text = std::regex_replace(TIniLanguage::DecodeStr(line.m_sValue), std::regex("\\s+"), " ");
    texts.emplace_back(text, Pattern(text, std::regex("%[sd]")));
  }
  const std::regex message(R"re(class="msg">([^<]*(?:<br>[^<]*)*)</(?:span|td)>)re");
  const std::regex cyrillic("[\xD0\xD1]");
  size_t quoted = 0;
  for (const std::string& page : Files(Folder(russian), ".html"))
    for (const std::string& found : Matches(ReadFile(Folder(russian) / page), message)) {
      std::string text = std::regex_replace(DecodeHtmlEntities(std::regex_replace(found, std::regex("<br>"), " ")),
                                            std::regex("\\s+"), " ");
      if (!std::regex_search(text, cyrillic)) continue;
      text = std::regex_replace(text, std::regex("^/[^ ]*: "), "");
      const std::regex quote = Pattern(text, std::regex("\\\\\\.\\\\\\.\\\\\\."));
      const bool known = std::any_of(texts.begin(), texts.end(), [&](const auto& ATextAndPattern) {
        return std::regex_match(text, ATextAndPattern.second) || std::regex_match(ATextAndPattern.first, quote);
      });
      EXPECT_TRUE(known) << page << ": \"" << text << "\"";
      ++quoted;
    }
  EXPECT_GT(quoted, 50u);
}

// The Russian guide has the English guide's pages, contents, parts and pictures.
TEST(GuidesTest, EveryPageHasItsCounterpart) {
  const TGuide& english = kGuides[0];
  const TGuide& russian = kGuides[1];
  EXPECT_EQ(Files(Folder(russian), ".html"), Files(Folder(english), ".html"));
  EXPECT_EQ(ProjectPages(russian), ProjectPages(english));
  EXPECT_EQ(Matches(ReadFile(Folder(russian) / ContentsFile(russian)), kLocal),
            Matches(ReadFile(Folder(english) / ContentsFile(english)), kLocal));
  EXPECT_EQ(Files(Folder(russian) / "images", ".png"), Files(Folder(english) / "images", ".png"));
  for (const std::string& page : Files(Folder(english), ".html")) {
    const std::string en = ReadFile(Folder(english) / page), ru = ReadFile(Folder(russian) / page);
    EXPECT_EQ(Matches(ru, kId), Matches(en, kId)) << page;
    EXPECT_EQ(Matches(ru, kImage), Matches(en, kImage)) << page;
    EXPECT_EQ(Matches(ru, kHref), Matches(en, kHref)) << page;
  }
}

struct TWordSearch {
  const char* guide;
  std::vector<std::string> words;
  const char* page;
};

class GuideSearchTest : public testing::TestWithParam<TWordSearch> {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadHtmlHelp()); }
  static void TearDownTestSuite() { UnloadHtmlHelp(); }
};

std::vector<std::string> FoundPages(const TWordSearch& ASearch) {
  const TGuide& guide = ASearch.guide == std::string("English") ? kGuides[0] : kGuides[1];
  THelpObjects file;
  THelpIndex index;
  std::vector<std::string> pages;
  if (!ReadHelpFile(guide.compiled, file) || !index.Read(file)) return pages;
  for (const THelpHit& hit : index.Find(ASearch.words)) pages.push_back(hit.m_sPage);
  return pages;
}

// The compiled guide's index finds the page by the words in it.
TEST_P(GuideSearchTest, FindsThePage) {
  const std::vector<std::string> pages = FoundPages(GetParam());
  EXPECT_NE(std::find(pages.begin(), pages.end(), GetParam().page), pages.end()) << testing::PrintToString(pages);
}

// The page whose title holds the words comes first, in the title's own forms of the words.
TEST_F(GuideSearchTest, TheTitleMatchComesFirst) {
  for (const TWordSearch& search : {TWordSearch{"English", {"reader", "keys"}, "/reader-keys.html"},
                                    TWordSearch{"Russian", {"ключи", "считывателя"}, "/reader-keys.html"},
                                    TWordSearch{"Russian", {"сообщения"}, "/troubleshooting.html"}}) {
    const std::vector<std::string> pages = FoundPages(search);
    ASSERT_FALSE(pages.empty()) << search.words[0];
    EXPECT_EQ(pages[0], search.page) << testing::PrintToString(pages);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GuideSearchTest,
                         testing::Values(TWordSearch{"English", {"dialout"}, "/troubleshooting.html"},
                                         TWordSearch{"English", {"busy"}, "/troubleshooting.html"},
                                         TWordSearch{"English", {"port", "busy"}, "/getting-started.html"},
                                         TWordSearch{"English", {"ser2net"}, "/network-ports.html"},
                                         TWordSearch{"Russian", {"занят"}, "/troubleshooting.html"},
                                         TWordSearch{"Russian", {"dialout"}, "/troubleshooting.html"},
                                         TWordSearch{"Russian", {"порт", "занят"}, "/getting-started.html"},
                                         TWordSearch{"Russian", {"считыватель"}, "/index.html"},
                                         // The port library's texts, which both guides quote in English.
                                         TWordSearch{"Russian", {"modemmanager", "pid"}, "/troubleshooting.html"}),
                         [](const testing::TestParamInfo<TWordSearch>& AInfo) {
                           return std::string(AInfo.param.guide) + std::to_string(AInfo.index);
                         });

INSTANTIATE_TEST_SUITE_P(Guides, GuideTest, testing::ValuesIn(kGuides),
                         [](const testing::TestParamInfo<TGuide>& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
