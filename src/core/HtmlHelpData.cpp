#include "HtmlHelpData.h"

#include <algorithm>
#include <cstdint>

#include "osCodePage.h"
#include "uUtils.h"

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f'; }

bool StartsWithNoCase(std::string_view AText, size_t APos, std::string_view APrefix) {
  if (APos > AText.size() || AText.size() - APos < APrefix.size()) return false;
  for (size_t i = 0; i < APrefix.size(); ++i)
    if (LowerAscii(AText[APos + i]) != LowerAscii(APrefix[i])) return false;
  return true;
}

bool SameNoCase(std::string_view A, std::string_view B) { return A.size() == B.size() && StartsWithNoCase(A, 0, B); }

size_t FindNoCase(std::string_view AText, std::string_view ANeedle, size_t AFrom) {
  for (size_t i = AFrom; i < AText.size(); ++i)
    if (StartsWithNoCase(AText, i, ANeedle)) return i;
  return std::string_view::npos;
}

void AppendUtf8(std::string& VOut, uint32_t ACode) {
  std::u16string units;
  if (ACode >= 0x10000) {
    units += static_cast<char16_t>(0xD800 + ((ACode - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((ACode - 0x10000) & 0x3FF));
  } else {
    units += static_cast<char16_t>(ACode);
  }
  VOut += OsUtf16ToUtf8(units);
}

// The code point of "#123" or "#x7B"; 0 when it is none that text may hold.
uint32_t NumericReference(std::string_view AName) {
  if (AName.size() < 2 || AName[0] != '#') return 0;
  const bool hex = AName[1] == 'x' || AName[1] == 'X';
  const size_t first = hex ? 2 : 1;
  if (first >= AName.size() || AName.size() - first > 8) return 0;
  uint32_t code = 0;
  for (size_t i = first; i < AName.size(); ++i) {
    const char c = AName[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (hex && LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f')
      digit = static_cast<uint32_t>(LowerAscii(c) - 'a' + 10);
    else
      return 0;
    code = code * (hex ? 16 : 10) + digit;
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code > 0x10FFFF || surrogate ? 0 : code;
}

uint32_t NamedReference(std::string_view AName) {
  static const std::pair<std::string_view, uint32_t> kNames[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
  };
  for (const auto& [name, code] : kNames)
    if (AName == name) return code;
  return 0;
}

// A tag: its lower-case name ("/ul" for an end tag) and its attributes with
// lower-case names and decoded values.
struct TTag {
  std::string m_sName;
  std::vector<std::pair<std::string, std::string>> m_aAttrs;

  std::string Attr(std::string_view AName) const {
    for (const auto& [name, value] : m_aAttrs)
      if (name == AName) return value;
    return {};
  }
};

// Reads the tag at APos ("<"); VPos ends after its ">" (or at the end of the text).
TTag ReadTag(std::string_view AText, size_t& VPos) {
  TTag tag;
  size_t p = VPos + 1;
  auto nameChar = [&](char c) { return !IsBlank(c) && c != '>' && c != '=' && c != '/' && c != '"' && c != '\''; };
  if (p < AText.size() && AText[p] == '/') tag.m_sName += AText[p++];
  while (p < AText.size() && nameChar(AText[p])) tag.m_sName += LowerAscii(AText[p++]);
  while (p < AText.size() && AText[p] != '>') {
    if (!nameChar(AText[p])) {
      ++p;
      continue;
    }
    std::string name;
    while (p < AText.size() && nameChar(AText[p])) name += LowerAscii(AText[p++]);
    while (p < AText.size() && IsBlank(AText[p])) ++p;
    std::string value;
    if (p < AText.size() && AText[p] == '=') {
      ++p;
      while (p < AText.size() && IsBlank(AText[p])) ++p;
      if (p < AText.size() && (AText[p] == '"' || AText[p] == '\'')) {
        const char quote = AText[p++];
        const size_t end = std::min(AText.find(quote, p), AText.size());
        value = AText.substr(p, end - p);
        p = end < AText.size() ? end + 1 : end;
      } else {
        while (p < AText.size() && !IsBlank(AText[p]) && AText[p] != '>') value += AText[p++];
      }
    }
    tag.m_aAttrs.emplace_back(std::move(name), DecodeHtmlEntities(value));
  }
  VPos = p < AText.size() ? p + 1 : p;
  return tag;
}

uint16_t Word(std::string_view ABytes, size_t APos) {
  return static_cast<uint16_t>(static_cast<uint8_t>(ABytes[APos]) | (static_cast<uint8_t>(ABytes[APos + 1]) << 8));
}

// A record's text ends at its first zero byte.
std::string RecordText(std::string_view AData) { return std::string(AData.substr(0, AData.find('\0'))); }

}  // namespace

bool TLessNoCase::operator()(const std::string& A, const std::string& B) const {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

std::string DecodeHtmlEntities(std::string_view AText) {
  std::string out;
  out.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    const size_t semi = AText[i] == '&' ? AText.find(';', i + 1) : std::string_view::npos;
    // Entity names are short; a lone "&" is text.
    if (semi != std::string_view::npos && semi - i <= 10) {
      const std::string_view name = AText.substr(i + 1, semi - i - 1);
      const uint32_t code = name.empty() ? 0 : name[0] == '#' ? NumericReference(name) : NamedReference(name);
      if (code != 0) {
        AppendUtf8(out, code);
        i = semi + 1;
        continue;
      }
    }
    out += AText[i++];
  }
  return out;
}

bool ParseHelpSystem(std::string_view ABytes, THelpSystem& VSystem) {
  VSystem = THelpSystem();
  if (ABytes.size() < 4) return false;
  // A version word, then records of a 16-bit code, a 16-bit length and the data.
  size_t pos = 4;
  while (ABytes.size() - pos >= 4) {
    const uint16_t code = Word(ABytes, pos);
    const size_t len = Word(ABytes, pos + 2);
    pos += 4;
    if (len > ABytes.size() - pos) break;
    const std::string_view data = ABytes.substr(pos, len);
    pos += len;
    switch (code) {
      case 0: VSystem.m_sContentsFile = RecordText(data); break;
      case 2: VSystem.m_sDefaultTopic = RecordText(data); break;
      case 3: VSystem.m_sTitle = RecordText(data); break;
      default: break;
    }
  }
  return true;
}

std::vector<THelpTopic> ParseHelpContents(std::string_view AHtml) {
  std::vector<THelpTopic> topics;
  int depth = 0;
  bool inObject = false;
  THelpTopic current;
  size_t pos = 0;
  while ((pos = AHtml.find('<', pos)) != std::string_view::npos) {
    if (AHtml.compare(pos, 4, "<!--") == 0) {
      const size_t end = AHtml.find("-->", pos + 4);
      pos = end == std::string_view::npos ? AHtml.size() : end + 3;
      continue;
    }
    const TTag tag = ReadTag(AHtml, pos);
    if (tag.m_sName == "ul") {
      ++depth;
    } else if (tag.m_sName == "/ul") {
      depth = std::max(depth - 1, 0);
    } else if (tag.m_sName == "object") {
      inObject = SameNoCase(tag.Attr("type"), "text/sitemap");
      current = THelpTopic();
      current.m_nLevel = std::max(depth - 1, 0);
    } else if (tag.m_sName == "param" && inObject) {
      // An entry may name several pages; the first of each counts.
      const std::string name = tag.Attr("name");
      if (SameNoCase(name, "name") && current.m_sName.empty()) current.m_sName = tag.Attr("value");
      if (SameNoCase(name, "local") && current.m_sLocal.empty()) current.m_sLocal = tag.Attr("value");
    } else if (tag.m_sName == "/object" && inObject) {
      inObject = false;
      if (!current.m_sName.empty() || !current.m_sLocal.empty()) topics.push_back(current);
    }
  }
  return topics;
}

std::string HtmlTitle(std::string_view AHtml) {
  size_t start = FindNoCase(AHtml, "<title", 0);
  if (start == std::string_view::npos) return {};
  start = AHtml.find('>', start);
  if (start == std::string_view::npos) return {};
  ++start;
  const size_t end = std::min(FindNoCase(AHtml, "</title", start), AHtml.size());
  const std::string text = DecodeHtmlEntities(AHtml.substr(start, end - start));
  std::string title;
  for (char c : text) {
    if (!IsBlank(c))
      title += c;
    else if (!title.empty() && title.back() != ' ')
      title += ' ';
  }
  if (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

std::string HelpObjectPath(const std::string& APath) { return !APath.empty() && APath[0] == '/' ? APath : "/" + APath; }
