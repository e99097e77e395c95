#include "uUtils.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "osFileVersion.h"
#include "osFolders.h"
#include "osShell.h"
#include "uErrors.h"

// ---------------------------------------------------------------------------
// Packed versions

uint32_t GetFileVersion(const std::string& AFileName) {
  const auto words = osReadVersionNote(AFileName);
  if (!words) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>((*words)[i] & 0xFF) << (8 * i);
  return v;
}

std::string VersionText(uint32_t AVersion) {
  int n = 0;
  for (int i = 3; i >= 0; --i) {
    if ((AVersion >> (8 * i)) & 0xFF) {
      n = i + 1;
      break;
    }
  }
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += '.';
    s += std::to_string((AVersion >> (8 * i)) & 0xFF);
  }
  return s;
}

bool StrToVersion(const std::string& AText, uint32_t& VVersion) {
  int32_t parts[4] = {0, 0, 0, 0};
  int n = ScanStr(AText, "%d.%d.%d.%d", {&parts[0], &parts[1], &parts[2], &parts[3]});
  // Added, not masked: a part above 255 carries into the next one.
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v += static_cast<uint32_t>(parts[i]) << (8 * i);
  VVersion = v;
  return true;
}

int CompareVersion(uint32_t A, uint32_t B) {
  for (int i = 0; i < 4; ++i) {
    uint32_t a = (A >> (8 * i)) & 0xFF, b = (B >> (8 * i)) & 0xFF;
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Formatted reading

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

[[noreturn]] void RaiseInvalidInteger(const std::string& AToken) {
  throw EConvertError("'" + AToken + "' is not a valid integer value");
}

[[noreturn]] void RaiseInvalidFloat(const std::string& AToken) {
  throw EConvertError("'" + AToken + "' is not a valid floating point value");
}

int32_t DecimalToInt(const std::string& AToken) {
  size_t i = 0;
  bool neg = false;
  if (AToken[0] == '+' || AToken[0] == '-') {
    neg = AToken[0] == '-';
    i = 1;
  }
  if (i == AToken.size()) RaiseInvalidInteger(AToken);
  // One beyond INT32_MAX is allowed for the negative limit.
  const int64_t limit = neg ? int64_t(std::numeric_limits<int32_t>::max()) + 1 : std::numeric_limits<int32_t>::max();
  int64_t v = 0;
  for (; i < AToken.size(); ++i) {
    v = v * 10 + (AToken[i] - '0');
    if (v > limit) RaiseInvalidInteger(AToken);
  }
  return static_cast<int32_t>(neg ? -v : v);
}

int32_t HexToInt(const std::string& AToken) {
  if (AToken.size() > 8) RaiseInvalidInteger("$" + AToken);
  uint32_t v = 0;
  for (char c : AToken) {
    char l = LowerAscii(c);
    v = (v << 4) | static_cast<uint32_t>(IsDigit(l) ? l - '0' : l - 'a' + 10);
  }
  return static_cast<int32_t>(v);
}

// The locale's decimal separator, the one strtod expects.
std::string DecimalSeparator() {
  const char* p = std::localeconv()->decimal_point;
  return (p && *p) ? std::string(p) : std::string(".");
}

double TextToFloat(const std::string& AToken) {
  const char* begin = AToken.c_str();
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0') RaiseInvalidFloat(AToken);
  if (errno == ERANGE && (v == HUGE_VAL || v == -HUGE_VAL)) RaiseInvalidFloat(AToken);
  return v;
}

// Positions are 0-based here; "before the last character" is pos + 1 < size.
class TScanner {
public:
  TScanner(const std::string& AInput, const std::string& AFormat) : m_sIn(AInput), m_sFmt(AFormat) {}

  // The next conversion letter (d, x, f or s), or 0 when the scan ends.
  char NextConversion() {
    const int flen = static_cast<int>(m_sFmt.size());
    for (;;) {
      while (m_nFmt < flen - 1 && m_sFmt[m_nFmt] == ' ') ++m_nFmt;
      // The last character of the format is never read by itself.
      if (m_nFmt >= flen - 1) return 0;
      char c = m_sFmt[m_nFmt];
      if (c == '%') {
        char l = LowerAscii(m_sFmt[m_nFmt + 1]);
        if (l != 'd' && l != 'x' && l != 'f' && l != 's') return 0;
        m_nFmt += 2;
        return l;
      }
      if (!SkipPastLiteral(c)) return 0;
      ++m_nFmt;
    }
  }

  // Reads the token of the conversion ALetter; false when the scan ends.
  bool Convert(char ALetter, const TScanSlot& ASlot) {
    SkipInputBlanks();
    switch (ALetter) {
      case 'd': {
        std::string t = TakeSign();
        t += TakeWhile(IsDigit);
        if (t.empty()) return false;
        *SlotAs<int32_t*>(ASlot) = DecimalToInt(t);
        return true;
      }
      case 'x': {
        std::string t = TakeWhile(IsHexDigit);
        if (t.empty()) return false;
        *SlotAs<int32_t*>(ASlot) = HexToInt(t);
        return true;
      }
      case 'f': {
        std::string t = TakeSign();
        t += TakeFloatBody();
        if (t.empty()) return false;
        *SlotAs<double*>(ASlot) = TextToFloat(t);
        return true;
      }
      default: *SlotAs<std::string*>(ASlot) = TakeString(); return true;
    }
  }

private:
  const std::string& m_sIn;
  const std::string& m_sFmt;
  int m_nIn = 0;
  int m_nFmt = 0;

  int InLen() const { return static_cast<int>(m_sIn.size()); }

  template <typename T>
  static T SlotAs(const TScanSlot& ASlot) {
    const T* p = std::get_if<T>(&ASlot);
    PELLOX_ASSERT(p != nullptr && *p != nullptr);
    return *p;
  }

  // Moves just past the next occurrence of AChar; the last input character
  // counts as the match when none comes before it.
  bool SkipPastLiteral(char AChar) {
    if (m_nIn >= InLen()) return false;
    while (m_nIn < InLen() - 1 && m_sIn[m_nIn] != AChar) ++m_nIn;
    ++m_nIn;
    return true;
  }

  void SkipInputBlanks() {
    while (m_nIn < InLen() - 1 && m_sIn[m_nIn] == ' ') ++m_nIn;
  }

  std::string TakeSign() {
    if (m_nIn < InLen() && (m_sIn[m_nIn] == '+' || m_sIn[m_nIn] == '-')) return std::string(1, m_sIn[m_nIn++]);
    return {};
  }

  std::string TakeWhile(bool (*APred)(char)) {
    int start = m_nIn;
    while (m_nIn < InLen() && APred(m_sIn[m_nIn])) ++m_nIn;
    return m_sIn.substr(start, m_nIn - start);
  }

  std::string TakeFloatBody() {
    const std::string sep = DecimalSeparator();
    int start = m_nIn;
    while (m_nIn < InLen()) {
      char c = m_sIn[m_nIn];
      if (IsDigit(c) || c == 'E' || c == 'e') {
        ++m_nIn;
      } else if (m_sIn.compare(m_nIn, sep.size(), sep) == 0) {
        m_nIn += static_cast<int>(sep.size());
      } else {
        break;
      }
    }
    return m_sIn.substr(start, m_nIn - start);
  }

  // Up to the format character after the conversion, or the rest of the input
  // when the conversion ends the format.
  std::string TakeString() {
    if (m_nIn >= InLen()) return {};
    std::string::size_type end = std::string::npos;
    if (m_nFmt < static_cast<int>(m_sFmt.size())) end = m_sIn.find(m_sFmt[m_nFmt], m_nIn);
    if (end == std::string::npos) end = m_sIn.size();
    std::string t = m_sIn.substr(m_nIn, end - m_nIn);
    m_nIn = static_cast<int>(end);
    return t;
  }
};

}  // namespace

int ScanStr(const std::string& AInput, const std::string& AFormat, std::initializer_list<TScanSlot> ASlots) {
  TScanner scanner(AInput, AFormat);
  int stored = 0;
  for (const TScanSlot& slot : ASlots) {
    char letter = scanner.NextConversion();
    if (letter == 0 || !scanner.Convert(letter, slot)) break;
    ++stored;
  }
  return stored;
}

// ---------------------------------------------------------------------------
// Texts

std::string NextToken(const std::string& AText, char ASep, int& VPos) {
  PELLOX_ASSERT(VPos >= 1);
  const size_t start = static_cast<size_t>(VPos) - 1;
  if (start >= AText.size()) {
    VPos = 0;
    return {};
  }
  const size_t k = AText.find(ASep, start);
  if (k == std::string::npos) {
    VPos = 0;
    return AText.substr(start);
  }
  // A separator at the very end gives no empty token after it.
  VPos = (k + 1 == AText.size()) ? 0 : static_cast<int>(k) + 2;
  return AText.substr(start, k - start);
}

namespace {

bool SameMaskChar(char A, char B) { return LowerAscii(A) == LowerAscii(B); }

}  // namespace

int HexDigitValue(char AChar) {
  if (AChar >= '0' && AChar <= '9') return AChar - '0';
  const char c = LowerAscii(AChar);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

char LowerAscii(char AChar) { return (AChar >= 'A' && AChar <= 'Z') ? static_cast<char>(AChar - 'A' + 'a') : AChar; }

std::string LowerAscii(std::string_view AText) {
  std::string lower(AText);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

namespace {

// The length of the UTF-8 sequence at the start of AText; 0 when it is none.
size_t Utf8Length(std::string_view AText) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(AText[i]); };
  const unsigned char lead = b(0);
  size_t n;
  uint32_t cp;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (AText.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string OutsideText(std::string_view AText, size_t AMaxChars) {
  std::string out;
  size_t chars = 0;
  char hex[8];
  for (size_t i = 0; i < AText.size(); ++chars) {
    if (chars == AMaxChars) {
      out += "...";
      break;
    }
    const size_t n = Utf8Length(AText.substr(i));
    const unsigned char c = static_cast<unsigned char>(AText[i]);
    if (n == 0 || c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++i;
      continue;
    }
    const unsigned char next = n == 2 ? static_cast<unsigned char>(AText[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(hex, sizeof hex, "\\u%04X", next);
      out += hex;
    } else {
      out.append(AText.substr(i, n));
    }
    i += n;
  }
  return out;
}

bool MatchMask(const std::string& AMask, const std::string& AText) {
  if (AText.empty()) return true;
  if (AMask.empty()) return false;
  size_t pos = 0;
  bool afterStar = false;
  for (char c : AMask) {
    if (c == '*') {
      afterStar = true;
    } else if (c == '?') {
      ++pos;
    } else {
      // The star jumps to the first occurrence only; it never backtracks.
      if (afterStar)
        while (pos < AText.size() && !SameMaskChar(AText[pos], c)) ++pos;
      if (pos >= AText.size() || !SameMaskChar(AText[pos], c)) return false;
      afterStar = false;
      ++pos;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The shell

void ShellOpen(const std::string& APath, const std::string& AParams, uintptr_t /*AParent*/) {
  if (const std::string sError = osShellOpen(APath, AParams); !sError.empty()) throw EOSError(sError);
}

// ---------------------------------------------------------------------------
// Folders

std::string GetTempDir() { return osTempDir(); }

std::string GetSpecialFolder(int ACsidl) {
  // Only the roaming application data has a counterpart that the program uses.
  return ACsidl == CSIDL_APPDATA ? osConfigHome() : std::string();
}

// ---------------------------------------------------------------------------
// Paths

std::string ExtractFileTitle(const std::string& APath) {
  const size_t last = APath.find_last_of("./");
  if (last == std::string::npos) return APath;
  if (APath[last] == '/') return APath.substr(last + 1);
  const size_t slash = last == 0 ? std::string::npos : APath.find_last_of('/', last - 1);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return APath.substr(start, last - start);
}

std::string CombinePath(const std::string& ARelPath, const std::string& ABaseDir) {
  std::string joined = ABaseDir;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += ARelPath;

  // Lexical: "." is dropped, ".." removes the segment before it; above the
  // root there is nothing to remove. Empty segments ("//") collapse.
  const bool absolute = joined.front() == '/';
  const bool trailingSlash = joined.back() == '/';
  std::vector<std::string> segs;
  int pos = 1;
  while (pos > 0) {
    std::string seg = NextToken(joined, '/', pos);
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!segs.empty() && segs.back() != "..") {
        segs.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    segs.push_back(std::move(seg));
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < segs.size(); ++i) {
    if (i > 0) out += '/';
    out += segs[i];
  }
  if (out.empty()) return ".";
  if (trailingSlash && out.back() != '/') out += '/';
  return out;
}

std::string ExpandRelativePath(const std::string& APath, const std::string& ABaseDir) {
  if (!APath.empty() && APath.front() == '/') return APath;
  return CombinePath(APath, ABaseDir);
}
