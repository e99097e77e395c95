#pragma once
// The full-text index of a help file, which the help window searches: the
// object "/$FIftiMain" (a tree of nodes that lists every word of the pages in
// lower case, each with the numbers of the pages that hold it, in the page
// title or in the text, and how often), and the tables "/#TOPICS",
// "/#URLTBL" and "/#URLSTR", which give each page number its page. Read whole
// into memory once; every read is bounded by its object, and an index that
// cannot be read reads as none, so the window searches the titles alone.
// The words are UTF-8 (an index of code page 65001), windows-1251, or ASCII.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "HtmlHelpData.h"

// A page that a search found.
struct THelpHit {
  std::string m_sPage;      // "/troubleshooting.html"
  bool m_fInTitle = false;  // every word of the search is in the page's title
  uint32_t m_nCount = 0;    // how often the words stand in the page
};

class THelpIndex {
public:
  // False, with an empty index, when AFile has no index or it is damaged.
  bool Read(const THelpObjects& AFile);
  bool Empty() const { return m_aWords.empty(); }

  // The pages that hold every one of AWords, each at the start of a word
  // of theirs ("занят" finds "занятый"), a Russian word without its ending
  // (HelpWordStem). AWords are lower case, with "ё" written "е", as the
  // index holds them; an empty list finds nothing.
  std::vector<THelpHit> Find(const std::vector<std::string>& AWords) const;

private:
  struct TPlace {
    bool m_fInTitle = false;
    uint32_t m_nCount = 0;
  };
  // The pages of each word of the index.
  std::map<std::string, std::map<std::string, TPlace>> m_aWords;

  friend class THelpIndexReader;
};

// The order of the search list: the pages whose title matches first, then
// those in which the words stand more often, then as ABefore says (by path
// without it).
void RankHelpHits(std::vector<THelpHit>& VHits,
                  const std::function<bool(const THelpHit&, const THelpHit&)>& ABefore = nullptr);

// A lower-case Cyrillic word of five letters or more without the vowels,
// "й" and "ь" at its end, down to four letters, so that a search finds the
// word's other forms ("ключи" finds "ключей", "порта" finds "порт"); any
// other word as it is.
std::string HelpWordStem(const std::string& AWord);

// Longest word an index holds, in bytes.
constexpr size_t MAX_HELP_WORD = 99;
