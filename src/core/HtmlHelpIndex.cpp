#include "HtmlHelpIndex.h"

#include <algorithm>
#include <optional>
#include <set>

#include "osCodePage.h"

namespace {

// The header's fields that the reader uses, by their offset.
constexpr size_t SIG = 0x00, ROOT_NODE = 0x08, TREE_DEPTH = 0x18, DOC_SCALE = 0x1E, CODE_SCALE = 0x20, LOC_SCALE = 0x22,
                 NODE_SIZE = 0x2E, CODE_PAGE = 0x7A, HEADER_SIZE = 0x82;
constexpr uint32_t SIGNATURE = 0x00280000;
constexpr uint32_t CP_UTF8 = 65001, CP_CYRILLIC = 1251;
// Nodes are 4096 bytes; a tree deeper than this is none that a help file holds.
constexpr size_t MIN_NODE = 16, MAX_NODE = 1u << 16;
constexpr uint16_t MAX_DEPTH = 16;
// Entries of "/#TOPICS" and "/#URLTBL"; a "/#URLSTR" entry has two numbers before the page.
constexpr size_t TOPIC_ENTRY = 16, TOPIC_URLTBL = 8, URLTBL_URLSTR = 8, URLSTR_NAME = 8;
constexpr uint8_t IN_TITLE = 1;

// Bounded reads from one object: a read past its end fails, and so does
// every read after it.
class TBytes {
public:
  explicit TBytes(std::string_view AData) : m_sData(AData) {}

  std::optional<uint32_t> Number(size_t APos, size_t ABytes) const {
    if (APos > m_sData.size() || m_sData.size() - APos < ABytes) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < ABytes; ++i) value |= static_cast<uint32_t>(Byte(APos + i)) << (8 * i);
    return value;
  }
  std::optional<uint32_t> Dword(size_t APos) const { return Number(APos, 4); }
  std::optional<uint32_t> Word(size_t APos) const { return Number(APos, 2); }
  uint8_t Byte(size_t APos) const { return static_cast<uint8_t>(m_sData[APos]); }
  size_t Size() const { return m_sData.size(); }
  std::string_view Data() const { return m_sData; }

  // The zero-ended text at APos; none when the zero is missing.
  std::optional<std::string> Text(size_t APos) const {
    if (APos >= m_sData.size()) return std::nullopt;
    const size_t end = m_sData.find('\0', APos);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(m_sData.substr(APos, end - APos));
  }

private:
  std::string_view m_sData;
};

// Reads bits from the highest of each byte on, within [APos, AEnd).
class TBits {
public:
  TBits(const TBytes& ABytes, size_t APos, size_t AEnd) : m_oBytes(ABytes), m_nPos(APos), m_nEnd(AEnd) {}

  std::optional<unsigned> Bit() {
    if (m_nPos >= m_nEnd) return std::nullopt;
    const unsigned bit = (m_oBytes.Byte(m_nPos) >> (7 - m_nBit)) & 1u;
    if (++m_nBit == 8) {
      m_nBit = 0;
      ++m_nPos;
    }
    return bit;
  }

  // A number in the index's "scale and root" code with scale 2: as many ones
  // as the number has bits beyond ARoot, a zero, then its bits below the top
  // one (or all ARoot bits of a small number).
  std::optional<uint32_t> ScaleRoot(unsigned ARoot) {
    unsigned prefix = 0;
    for (;;) {
      const auto bit = Bit();
      if (!bit) return std::nullopt;
      if (*bit == 0) break;
      if (++prefix + ARoot > 32) return std::nullopt;
    }
    const unsigned count = ARoot + (prefix > 0 ? prefix - 1 : 0);
    uint32_t value = prefix > 0 ? 1 : 0;
    for (unsigned i = 0; i < count; ++i) {
      const auto bit = Bit();
      if (!bit) return std::nullopt;
      value = (value << 1) | *bit;
    }
    return value;
  }

  // Each page's codes start on a byte.
  void NextByte() {
    if (m_nBit != 0) {
      m_nBit = 0;
      ++m_nPos;
    }
  }

private:
  const TBytes& m_oBytes;
  size_t m_nPos, m_nEnd;
  unsigned m_nBit = 0;
};

const std::string* FindObject(const THelpObjects& AFile, const char* APath) {
  const auto it = AFile.find(APath);
  return it != AFile.end() ? &it->second : nullptr;
}

}  // namespace

// One reading of the index objects into a THelpIndex.
class THelpIndexReader {
public:
  THelpIndexReader(std::string_view AMain, std::string_view ATopics, std::string_view AUrlTable,
                   std::string_view AUrlStrings)
      : m_oMain(AMain), m_oTopics(ATopics), m_oUrlTable(AUrlTable), m_oUrlStrings(AUrlStrings) {}

  bool Read(THelpIndex& VIndex) {
    if (m_oMain.Size() < HEADER_SIZE || m_oMain.Dword(SIG) != SIGNATURE) return false;
    for (size_t scale : {DOC_SCALE, CODE_SCALE, LOC_SCALE})
      if (m_oMain.Byte(scale) != 2 || m_oMain.Byte(scale + 1) > 32) return false;
    m_nDocRoot = m_oMain.Byte(DOC_SCALE + 1);
    m_nCodeRoot = m_oMain.Byte(CODE_SCALE + 1);
    m_nLocRoot = m_oMain.Byte(LOC_SCALE + 1);
    m_nNodeSize = *m_oMain.Dword(NODE_SIZE);
    m_nCodePage = *m_oMain.Dword(CODE_PAGE);
    const uint32_t depth = *m_oMain.Word(TREE_DEPTH);
    if (m_nNodeSize < MIN_NODE || m_nNodeSize > MAX_NODE || depth == 0 || depth > MAX_DEPTH) return false;
    const auto leaf = FirstLeaf(*m_oMain.Dword(ROOT_NODE), depth);
    if (!leaf) return false;
    // The leaves are chained; a chain that comes back on itself ends.
    std::set<size_t> seen;
    for (size_t node = *leaf; node != 0 && seen.insert(node).second;) {
      const auto next = ReadLeaf(node, VIndex);
      if (!next) return false;
      node = *next;
    }
    return true;
  }

private:
  bool HoldsNode(size_t ANode) const { return ANode <= m_oMain.Size() && m_oMain.Size() - ANode >= m_nNodeSize; }

  // Down the first entries of the index nodes to the first leaf.
  std::optional<size_t> FirstLeaf(size_t ANode, uint32_t ADepth) const {
    for (; ADepth > 1; --ADepth) {
      // A free-space word, then the entry: its length, the shared part, the
      // word, the node below and a word.
      if (!HoldsNode(ANode)) return std::nullopt;
      const size_t entry = ANode + 2;
      const size_t word = m_oMain.Byte(entry);
      if (word == 0) return std::nullopt;
      const auto below = m_oMain.Dword(entry + 1 + word);
      if (!below || entry + 1 + word + 4 > ANode + m_nNodeSize) return std::nullopt;
      ANode = *below;
    }
    if (!HoldsNode(ANode)) return std::nullopt;
    return ANode;
  }

  // The leaf's words into VIndex; the next leaf (0 after the last), or none
  // when the leaf is damaged.
  std::optional<size_t> ReadLeaf(size_t ANode, THelpIndex& VIndex) {
    // The next leaf, a word, the free space at the end of the node, then the entries.
    if (!HoldsNode(ANode)) return std::nullopt;
    const size_t next = *m_oMain.Dword(ANode);
    const size_t free = *m_oMain.Word(ANode + 6);
    if (free > m_nNodeSize - 8) return std::nullopt;
    const size_t end = ANode + m_nNodeSize - free;
    const TBytes node(m_oMain.Data().substr(0, end));
    std::string word;
    for (size_t pos = ANode + 8; pos < end;) {
      // Its length with the shared-part byte, the part shared with the
      // previous word, the rest of the word.
      if (end - pos < 2) return std::nullopt;
      const size_t length = node.Byte(pos), shared = node.Byte(pos + 1);
      if (length == 0 || shared > word.size() || end - pos - 2 < length - 1) return std::nullopt;
      word = word.substr(0, shared) + std::string(node.Data().substr(pos + 2, length - 1));
      pos += 1 + length;
      // Where the word stands, the number of pages, the offset and size of their codes.
      if (pos >= end || word.size() > MAX_HELP_WORD) return std::nullopt;
      const bool inTitle = node.Byte(pos++) == IN_TITLE;
      const auto pages = EncInt(node, pos);
      const auto codes = node.Dword(pos);
      pos += 6;
      const auto codesSize = EncInt(node, pos);
      if (!pages || !codes || !codesSize || pos > end || *codes > m_oMain.Size() ||
          m_oMain.Size() - *codes < *codesSize)
        return std::nullopt;
      if (!ReadPages(Utf8(word), inTitle, *pages, *codes, *codesSize, VIndex)) return std::nullopt;
    }
    return next;
  }

  // An unsigned number in 7-bit groups, the lowest first, each but the last with the high bit.
  static std::optional<uint32_t> EncInt(const TBytes& ABytes, size_t& VPos) {
    uint32_t value = 0;
    for (unsigned shift = 0; shift < 32; shift += 7) {
      if (VPos >= ABytes.Size()) return std::nullopt;
      const uint8_t b = ABytes.Byte(VPos++);
      value |= static_cast<uint32_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
    return std::nullopt;
  }

  // Per page: the difference of its number to the previous page's, the
  // count of places, and the places, which tell how often the word stands.
  bool ReadPages(const std::string& AWord, bool AInTitle, uint32_t APages, size_t ACodes, size_t ASize,
                 THelpIndex& VIndex) {
    TBits bits(m_oMain, ACodes, ACodes + ASize);
    uint32_t page = 0;
    for (uint32_t i = 0; i < APages; ++i) {
      const auto delta = bits.ScaleRoot(m_nDocRoot);
      const auto count = delta ? bits.ScaleRoot(m_nCodeRoot) : std::nullopt;
      if (!count || *delta > UINT32_MAX - page) return false;
      page += *delta;
      for (uint32_t j = 0; j < *count; ++j)
        if (!bits.ScaleRoot(m_nLocRoot)) return false;
      bits.NextByte();
      const std::string path = PagePath(page);
      if (path.empty()) continue;
      THelpIndex::TPlace& place = VIndex.m_aWords[AWord][path];
      place.m_fInTitle = place.m_fInTitle || AInTitle;
      // A word that stands once may have no place listed.
      place.m_nCount += std::max<uint32_t>(*count, 1);
    }
    return true;
  }

  // The page of a page number: its entry in "/#TOPICS" names its entry in
  // "/#URLTBL", which names its file in "/#URLSTR". Empty when unknown.
  std::string PagePath(uint32_t APage) {
    const auto known = m_aPaths.find(APage);
    if (known != m_aPaths.end()) return known->second;
    std::string path;
    const auto table =
        APage <= UINT32_MAX / TOPIC_ENTRY ? m_oTopics.Dword(APage * TOPIC_ENTRY + TOPIC_URLTBL) : std::nullopt;
    const auto strings = table ? m_oUrlTable.Dword(*table + size_t{URLTBL_URLSTR}) : std::nullopt;
    const auto name = strings ? m_oUrlStrings.Text(*strings + size_t{URLSTR_NAME}) : std::nullopt;
    if (name && !name->empty()) path = HelpObjectPath(*name);
    return m_aPaths[APage] = path;
  }

  std::string Utf8(const std::string& AWord) const {
    return m_nCodePage == CP_CYRILLIC ? OsDecodeText(TTextEncoding::None, AWord) : AWord;
  }

  TBytes m_oMain, m_oTopics, m_oUrlTable, m_oUrlStrings;
  unsigned m_nDocRoot = 0, m_nCodeRoot = 0, m_nLocRoot = 0;
  size_t m_nNodeSize = 0;
  uint32_t m_nCodePage = CP_UTF8;
  std::map<uint32_t, std::string> m_aPaths;
};

bool THelpIndex::Read(const THelpObjects& AFile) {
  m_aWords.clear();
  const std::string* main = FindObject(AFile, "/$FIftiMain");
  const std::string* topics = FindObject(AFile, "/#TOPICS");
  const std::string* table = FindObject(AFile, "/#URLTBL");
  const std::string* strings = FindObject(AFile, "/#URLSTR");
  if (!main || !topics || !table || !strings) return false;
  if (!THelpIndexReader(*main, *topics, *table, *strings).Read(*this) || m_aWords.empty()) {
    m_aWords.clear();
    return false;
  }
  return true;
}

std::vector<THelpHit> THelpIndex::Find(const std::vector<std::string>& AWords) const {
  std::map<std::string, THelpHit> found;
  bool first = true;
  for (const std::string& given : AWords) {
    // Every word of the index that begins with this one.
    const std::string word = HelpWordStem(given);
    std::map<std::string, THelpHit> pages;
    for (auto it = m_aWords.lower_bound(word); it != m_aWords.end() && it->first.compare(0, word.size(), word) == 0;
         ++it)
      for (const auto& [page, place] : it->second) {
        THelpHit& hit = pages[page];
        hit.m_sPage = page;
        hit.m_fInTitle = hit.m_fInTitle || place.m_fInTitle;
        hit.m_nCount += place.m_nCount;
      }
    if (first) {
      found = std::move(pages);
      first = false;
      continue;
    }
    for (auto it = found.begin(); it != found.end();) {
      const auto also = pages.find(it->first);
      if (also == pages.end()) {
        it = found.erase(it);
        continue;
      }
      it->second.m_fInTitle = it->second.m_fInTitle && also->second.m_fInTitle;
      it->second.m_nCount += also->second.m_nCount;
      ++it;
    }
  }
  std::vector<THelpHit> hits;
  for (auto& [page, hit] : found) hits.push_back(std::move(hit));
  RankHelpHits(hits);
  return hits;
}

std::string HelpWordStem(const std::string& AWord) {
  // Two bytes a letter, "а" (D0 B0) to "п" (D0 BF) and "р" (D1 80) to "я" (D1 8F).
  constexpr size_t LETTER = 2, MIN_LETTERS = 4, MIN_STEMMED = 5;
  auto cyrillic = [&](size_t APos) {
    const auto lead = static_cast<uint8_t>(AWord[APos]), next = static_cast<uint8_t>(AWord[APos + 1]);
    return (lead == 0xD0 && next >= 0xB0 && next <= 0xBF) || (lead == 0xD1 && next >= 0x80 && next <= 0x8F);
  };
  if (AWord.size() % LETTER != 0 || AWord.size() < MIN_STEMMED * LETTER) return AWord;
  for (size_t i = 0; i < AWord.size(); i += LETTER)
    if (!cyrillic(i)) return AWord;
  static const std::string_view kEndings[] = {"а", "е", "и", "й", "о", "у", "ы", "ь", "э", "ю", "я"};
  std::string stem = AWord;
  while (stem.size() > MIN_LETTERS * LETTER &&
         std::find(std::begin(kEndings), std::end(kEndings), std::string_view(stem).substr(stem.size() - LETTER)) !=
             std::end(kEndings))
    stem.resize(stem.size() - LETTER);
  return stem;
}

void RankHelpHits(std::vector<THelpHit>& VHits, const std::function<bool(const THelpHit&, const THelpHit&)>& ABefore) {
  std::sort(VHits.begin(), VHits.end(), [&](const THelpHit& A, const THelpHit& B) {
    if (A.m_fInTitle != B.m_fInTitle) return A.m_fInTitle;
    if (A.m_nCount != B.m_nCount) return A.m_nCount > B.m_nCount;
    return ABefore ? ABefore(A, B) : A.m_sPage < B.m_sPage;
  });
}
