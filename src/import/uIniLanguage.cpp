#include "uIniLanguage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "osAtomicFile.h"
#include "osCodePage.h"
#include "uErrors.h"
#include "uResStrings.h"
#include "uUtils.h"

std::unique_ptr<TIniLanguage> g_oLanguage;
TALangs g_aLangs;

namespace {

// Both a full load and the quick scan for the language list take title, author and language id
// from this section.
const char* const kGlobalSect = "Global";
// Language files are some ten kilobytes; anything far larger is refused before it is read.
constexpr size_t kMaxFileBytes = size_t{4} << 20;

// Blanks and control characters around a text, as the class library trims.
std::string Trim(std::string_view AText) {
  // The text kept is the half-open range b to e, so an all-blank text ends with b equal to e and
  // gives an empty string. The casts to unsigned char matter: where char is signed, the bytes of a
  // non-ASCII UTF-8 letter are negative and would be trimmed as blanks.
  size_t b = 0, e = AText.size();
  while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
  return std::string(AText.substr(b, e - b));
}

bool StartsWithText(const std::string& AText, const std::string& APrefix) {
  return AText.size() >= APrefix.size() && SameText(AText.substr(0, APrefix.size()), APrefix);
}

// The length test must come first, since the subtraction in the substr call would wrap around for
// a text shorter than the suffix.
bool EndsWithText(const std::string& AText, const std::string& ASuffix) {
  return AText.size() >= ASuffix.size() && SameText(AText.substr(AText.size() - ASuffix.size()), ASuffix);
}

// Splits at CR LF, LF or CR; a final line break gives no empty last line.
std::vector<std::string> SplitLines(std::string_view AText) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\r' && AText[i] != '\n') continue;
    lines.emplace_back(AText.substr(start, i - start));
    // CR LF is one break, so the LF is skipped here. "a", CR LF, LF, "b" thus gives "a", an empty
    // line and "b".
    if (AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < AText.size()) lines.emplace_back(AText.substr(start));
  return lines;
}

// Names as SameText compares them: ASCII letters without case.
std::string SectionKey(std::string_view AName) { return LowerAscii(AName); }

// "[name]" gives true and the trimmed name.
bool IsSectionLine(const std::string& ATrimmed, std::string* VName) {
  // The size test also keeps front() and back() off an empty string. "[]" passes and gives an
  // empty name; VName is left alone when the answer is false, and may be null when only the kind
  // of line matters.
  if (ATrimmed.size() < 2 || ATrimmed.front() != '[' || ATrimmed.back() != ']') return false;
  if (VName) *VName = Trim(std::string_view(ATrimmed).substr(1, ATrimmed.size() - 2));
  return true;
}

std::vector<std::string> SplitTokens(const std::string& AText, char ASep) {
  std::vector<std::string> parts;
  // NextToken counts positions from 1 and the loop stops once it leaves pos at zero or below.
  // Since pos starts at 1, even an empty text gives one part.
  int pos = 1;
  while (pos > 0) parts.push_back(NextToken(AText, ASep, pos));
  return parts;
}

// Hexadecimal digits without prefix, as a 32-bit value; 0 when not hexadecimal.
int32_t HexToLangId(const std::string& AText) {
  if (AText.empty()) return 0;
  uint64_t v = 0;
  for (char c : AText) {
    const int d = HexDigitValue(c);
    if (d < 0) return 0;
    v = v * 16 + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull) return 0;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// A decimal integer (optional blanks before, optional sign) or EConvertError.
int StrToIndex(const std::string& AText) {
  size_t i = 0;
  while (i < AText.size() && AText[i] == ' ') ++i;
  size_t digits = i + ((i < AText.size() && (AText[i] == '+' || AText[i] == '-')) ? 1 : 0);
  // At least one digit must follow the sign, so "", "-" and "+" are refused.
  bool ok = digits < AText.size();
  // strtoll would stop at the first odd character and return 3 for "3x"; checking the characters
  // beforehand turns that into an error.
  for (size_t k = digits; ok && k < AText.size(); ++k) ok = AText[k] >= '0' && AText[k] <= '9';
  long long v = 0;
  if (ok) {
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise make a good number fail.
    errno = 0;
    v = std::strtoll(AText.c_str() + i, nullptr, 10);
    ok = errno == 0 && v >= INT_MIN && v <= INT_MAX;
  }
  if (!ok) throw EConvertError("'" + AText + "' is not a valid integer value");
  return static_cast<int>(v);
}

[[noreturn]] void ListIndexError(int AIndex) {
  throw EListError("List index out of bounds (" + std::to_string(AIndex) + ")");
}

// A value is one line of the file: a line feed that no carriage return came
// before (EncodeStr copies it) is stored as the CR LF escape too.
std::string ValueLine(const std::string& AEncoded) {
  // EncodeStr has already escaped CR and CR LF, so a line feed still present here stood alone.
  // DecodeStr turns the escape into CR LF, which means a lone line feed does not come back as one.
  std::string out;
  for (char c : AEncoded)
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  return out;
}

// A language file opened for single-entry writes: other sections, entries,
// comments and the file's encoding stay as they were.
class TLangIniWriter {
public:
  // A missing file is no error: the list of lines stays empty and Save creates the file. The
  // preamble is detected and cut off before decoding, and the encoding is kept so that Save can
  // put the same one back.
  explicit TLangIniWriter(const std::string& AFileName) : m_sFileName(AFileName) {
    if (!OsFileExists(AFileName)) return;
    std::string bytes;
    TOsFileResult r = OsReadFile(AFileName, bytes, kMaxFileBytes);
    if (!r.Ok()) throw EFileError("Cannot open file \"" + AFileName + "\". " + r.m_sText);
    m_eEncoding = OsDetectPreamble(bytes);
    std::string_view body(bytes);
    body.remove_prefix(OsEncodingPreamble(m_eEncoding).size());
    m_aLines = SplitLines(OsDecodeText(m_eEncoding, body));
  }

  // Changes one entry in memory; nothing reaches the disk before Save. An existing entry is
  // replaced where it stands, a new one goes after the last line of the section that is not blank,
  // and a missing section is added at the end of the file.
  void WriteString(const std::string& ASection, const std::string& AName, const std::string& AValue) {
    std::string line = AName + "=" + AValue;
    size_t head = FindSection(ASection);
    if (head == npos) {
      m_aLines.push_back("[" + ASection + "]");
      m_aLines.push_back(line);
      return;
    }
    size_t end = SectionEnd(head);
    size_t last = head;  // the last line of the section that is not blank
    for (size_t i = head + 1; i < end; ++i) {
      std::string t = Trim(m_aLines[i]);
      if (t.empty()) continue;
      last = i;
      size_t eq = t.find('=');
      // A comment such as ";Name=old" holds a "=" too, so it is ruled out here; it still counts as
      // the last used line, and new entries go below it.
      if (t[0] != ';' && eq != std::string::npos && SameText(Trim(std::string_view(t).substr(0, eq)), AName)) {
        m_aLines[i] = line;
        return;
      }
    }
    m_aLines.insert(m_aLines.begin() + static_cast<std::ptrdiff_t>(last + 1), line);
  }

  // Replaces the whole content of the section.
  void WriteSection(const std::string& ASection, const std::vector<std::string>& ALines) {
    // Unlike WriteString this also drops comments and entries that are not in ALines; only blank
    // lines at the section's end survive.
    size_t head = FindSection(ASection);
    if (head == npos) {
      m_aLines.push_back("[" + ASection + "]");
      m_aLines.insert(m_aLines.end(), ALines.begin(), ALines.end());
      return;
    }
    size_t end = SectionEnd(head);
    size_t bodyEnd = end;  // blank lines before the next section stay
    while (bodyEnd > head + 1 && Trim(m_aLines[bodyEnd - 1]).empty()) --bodyEnd;
    auto first = m_aLines.begin() + static_cast<std::ptrdiff_t>(head + 1);
    m_aLines.erase(first, m_aLines.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
    // The position is worked out anew from begin(), because the erase has invalidated the iterator
    // "first".
    m_aLines.insert(m_aLines.begin() + static_cast<std::ptrdiff_t>(head + 1), ALines.begin(), ALines.end());
  }

  // A file that was neither UTF-16 nor UTF-8 is written in windows-1251 when
  // that can hold its text, else as UTF-8 with a byte-order mark.
  void Save() const {
    // Lines are joined with CR LF whatever breaks the file had before.
    std::string text;
    for (const std::string& l : m_aLines) text += l + "\r\n";
    TTextEncoding enc = m_eEncoding;
    if (enc == TTextEncoding::None && !OsFitsAnsi(text)) enc = TTextEncoding::Utf8;
    std::string bytes;
    // An encoding that cannot take the text falls back to UTF-8. The preamble is added after this
    // point so that it matches the encoding really used.
    if (!OsEncodeText(enc, text, bytes)) {
      enc = TTextEncoding::Utf8;
      OsEncodeText(enc, text, bytes);
    }
    bytes.insert(0, OsEncodingPreamble(enc));
    TOsFileResult r = OsReplaceFile(m_sFileName, bytes);
    if (!r.Ok()) throw EFileError("Cannot create file \"" + m_sFileName + "\". " + r.m_sText);
  }

private:
  static constexpr size_t npos = static_cast<size_t>(-1);

  // Gives the index of the header line, not of the first entry. With two sections of one name the
  // first is taken.
  size_t FindSection(const std::string& AName) const {
    std::string name;
    for (size_t i = 0; i < m_aLines.size(); ++i)
      if (IsSectionLine(Trim(m_aLines[i]), &name) && SameText(name, AName)) return i;
    return npos;
  }

  // Gives the index one past the section's last line: the next header, or the number of lines for
  // the last section.
  size_t SectionEnd(size_t AHead) const {
    size_t i = AHead + 1;
    while (i < m_aLines.size() && !IsSectionLine(Trim(m_aLines[i]), nullptr)) ++i;
    return i;
  }

  std::string m_sFileName;
  TTextEncoding m_eEncoding = TTextEncoding::None;
  // The decoded lines untrimmed, with comments and blank lines; what is not changed is written
  // back as it was read, apart from its line break.
  std::vector<std::string> m_aLines;
};

// One element of a property path: a name and an optional index.
struct TPathElement {
  std::string m_sName;
  char m_cBracket = 0;  // '<', '(' or 0
  int m_nIndex = 0;
};

// Splits one path element: "Columns<2>" gives the name "Columns", bracket '<' and index 2;
// "Caption" gives just the name. "<" is looked for first, then "(". Without a closing bracket the
// rest of the text is the index, and an empty or non-numeric index raises EConvertError.
TPathElement ParseElement(const std::string& AText) {
  TPathElement e;
  size_t open = AText.find('<');
  char close = '>';
  if (open == std::string::npos) {
    open = AText.find('(');
    close = ')';
  }
  if (open == std::string::npos) {
    e.m_sName = AText;
    return e;
  }
  e.m_sName = AText.substr(0, open);
  e.m_cBracket = AText[open];
  size_t end = AText.find(close, open + 1);
  e.m_nIndex = StrToIndex(AText.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1));
  return e;
}

// The result points into AProps, so the caller must keep that vector alive while using it.
const TLangPropInfo* FindProperty(const std::vector<TLangPropInfo>& AProps, const std::string& AName) {
  for (const TLangPropInfo& p : AProps)
    if (SameText(p.m_sName, AName)) return &p;
  return nullptr;
}

}  // namespace

// ---- TLangIniFile ----

std::unique_ptr<TLangIniFile> TLangIniFile::FromBytes(std::string_view ABytes) {
  TTextEncoding enc = OsDetectPreamble(ABytes);
  ABytes.remove_prefix(OsEncodingPreamble(enc).size());
  auto ini = std::make_unique<TLangIniFile>();
  // Points into m_aSections, whose growth can move the elements; it is therefore set again right
  // after each header. The index map stores positions, not pointers, for the same reason.
  TSection* cur = nullptr;
  for (const std::string& raw : SplitLines(OsDecodeText(enc, ABytes))) {
    std::string s = Trim(raw);
    if (s.empty() || s[0] == ';') continue;
    std::string name;
    if (IsSectionLine(s, &name)) {
      // A section named twice continues the first one, so no line is lost.
      auto [it, added] = ini->m_aSectionIndex.try_emplace(SectionKey(name), ini->m_aSections.size());
      if (added) ini->m_aSections.push_back({name, {}});
      cur = &ini->m_aSections[it->second];
      continue;
    }
    if (!cur) continue;
    // The first "=" divides the line, so "a=b=c" is the name "a" with the value "b=c".
    size_t eq = s.find('=');
    if (eq == std::string::npos)
      cur->m_aLines.push_back({std::string(), s});
    else
      cur->m_aLines.push_back({Trim(std::string_view(s).substr(0, eq)), Trim(std::string_view(s).substr(eq + 1))});
  }
  return ini;
}

// The result is never null, so the engine counts as loaded even when its file does not exist; all
// lookups then give their defaults.
std::unique_ptr<TLangIniFile> TLangIniFile::FromFile(const std::string& AFileName) {
  std::string bytes;
  if (OsFileExists(AFileName)) {
    TOsFileResult r = OsReadFile(AFileName, bytes, kMaxFileBytes);
    if (!r.Ok()) throw EFileError("Cannot open file \"" + AFileName + "\". " + r.m_sText);
  }
  return FromBytes(bytes);
}

const TLangIniFile::TSection* TLangIniFile::FindSection(const std::string& AName) const {
  auto it = m_aSectionIndex.find(SectionKey(AName));
  return it == m_aSectionIndex.end() ? nullptr : &m_aSections[it->second];
}

std::string TLangIniFile::ReadString(const std::string& ASection, const std::string& AName,
                                     const std::string& ADefault) const {
  if (const TSection* s = FindSection(ASection))
    for (const TLine& l : s->m_aLines)
      if (!l.m_sName.empty() && SameText(l.m_sName, AName)) return l.m_sValue;
  return ADefault;
}

// Hands out a copy, so a caller can walk the lines without depending on the parsed file staying in
// place.
std::vector<TLangIniFile::TLine> TLangIniFile::ReadSectionValues(const std::string& ASection) const {
  const TSection* s = FindSection(ASection);
  return s ? s->m_aLines : std::vector<TLine>{};
}

// ---- property paths ----

void SetPropertyByPath(TLangObject* AComponent, const std::string& APath, const std::string& AValue) {
  TLangObject* cur = AComponent;
  std::vector<std::string> elements = SplitTokens(APath, '.');
  // Declared outside the loop because the element at which the walk stopped is needed after it.
  TPathElement e;
  for (size_t i = 0; i < elements.size(); ++i) {
    e = ParseElement(elements[i]);
    // Kept in a local for the whole step, as prop points into it.
    std::vector<TLangPropInfo> props = cur->Properties();
    const TLangPropInfo* prop = FindProperty(props, e.m_sName);
    if (!prop) break;
    if (i + 1 == elements.size()) {
      // The current value is compared first so that an unchanged text does not run the setter and
      // its side effects.
      if (prop->m_eKind == TLangPropKind::lpkString && prop->m_fWritable && cur->GetStrProp(prop->m_sName) != AValue)
        cur->SetStrProp(prop->m_sName, AValue);
      return;
    }
    if (prop->m_eKind != TLangPropKind::lpkObject || e.m_cBracket == '(') return;
    TLangObject* obj = cur->GetObjProp(prop->m_sName);
    if (!obj) return;
    if (e.m_cBracket == '<') {
      auto* coll = dynamic_cast<TLangCollection*>(obj);
      if (!coll) return;
      if (e.m_nIndex < 0 || e.m_nIndex >= coll->Count()) ListIndexError(e.m_nIndex);
      obj = coll->Item(e.m_nIndex);
      if (!obj) return;
    }
    cur = obj;
  }
  // The walk ended without a property: an item of a string list or node list.
  if (e.m_cBracket != '(') return;
  if (auto* list = dynamic_cast<TLangStrings*>(cur)) {
    // A negative index raises, but one past the end is passed over, so a file with more items than
    // the list holds still loads.
    if (e.m_nIndex < 0) ListIndexError(e.m_nIndex);
    if (e.m_nIndex < list->Count() && list->Get(e.m_nIndex) != AValue) list->Put(e.m_nIndex, AValue);
  } else if (auto* nodes = dynamic_cast<TLangTreeNodes*>(cur)) {
    if (e.m_nIndex < 0) ListIndexError(e.m_nIndex);
    if (e.m_nIndex < nodes->Count() && nodes->Text(e.m_nIndex) != AValue) nodes->SetText(e.m_nIndex, AValue);
  }
}

// ---- TIniLanguage ----

TIniLanguage::TIniLanguage()
    : m_aComponentIncludes{"*-caption", "*-*-caption", "*-*-hint", "*-*-text"},
      FFormsSect("Forms"),
      FStringsSect("Strings") {}

// The installed provider captures this object, so it must be removed before the object goes.
TIniLanguage::~TIniLanguage() { Unload(); }

void TIniLanguage::SetFileName(const std::string& AFileName) {
  PELLOX_ASSERT(!Loaded());
  m_sFilename = AFileName;
}

void TIniLanguage::SetLoaded(bool AValue) {
  if (AValue == Loaded()) return;
  if (AValue)
    Load();
  else
    Unload();
}

void TIniLanguage::Load() {
  // Makes a reload start clean: the old provider is gone before the new file is read.
  Unload();
  try {
    m_oIni = TLangIniFile::FromFile(m_sFilename);
    m_sTitle = m_oIni->ReadString(kGlobalSect, "Title", "");
    m_sAuthor = m_oIni->ReadString(kGlobalSect, "Author", "");
    m_nLangId = HexToLangId(m_oIni->ReadString(kGlobalSect, "LangId", ""));
    // Installed before the forms are translated, so built-in texts fetched during that step
    // already come from the new file. The flag records that there is something to remove.
    SetResStringProvider([this](int ANumber, std::string& VText) { return LookupResString(ANumber, VText); });
    m_fProviderInstalled = true;
    Translate();
  } catch (...) {
    // An error from a bad index in the file also lands here. The provider and the parsed file are
    // dropped, but texts already set on forms keep their new values.
    Unload();
    throw;
  }
}

// May be called repeatedly. The flag makes sure that an engine which installed no provider does
// not clear one set by somebody else. Forms keep their translated texts, and title, author and
// language id keep their last values.
void TIniLanguage::Unload() {
  if (m_fProviderInstalled) {
    SetResStringProvider({});
    m_fProviderInstalled = false;
  }
  m_oIni.reset();
}

bool TIniLanguage::LookupResString(int ANumber, std::string& VText) const {
  if (!m_oIni || ANumber <= 0) return false;
  // "nil" serves both as the default for a missing entry and as a mark in the file, so an entry
  // "Str5=nil" falls back to the built-in text. An empty entry, by contrast, is a valid
  // translation to an empty text.
  std::string v = m_oIni->ReadString(FStringsSect, "Str" + std::to_string(ANumber), "nil");
  if (v == "nil") return false;
  VText = DecodeStr(v);
  return true;
}

void TIniLanguage::Translate() { TranslateLines(m_aTranslateForms.Items()); }

void TIniLanguage::Translate(TLangComponent* AComponent) {
  if (AComponent) TranslateLines({AComponent});
}

void TIniLanguage::TranslateLines(const std::vector<TLangComponent*>& AForms) {
  if (!m_oIni) return;
  // FindComponent, with each owner's components gathered once for the pass:
  // a form rebuilds its list at every count, which once a line made the pass
  // quadratic in the window's size. Translating adds and removes no component.
  std::map<TLangComponent*, std::map<std::string, TLangComponent*>> byName;
  auto find = [&byName](TLangComponent* AOwner, const std::string& AName) -> TLangComponent* {
    auto [names, fresh] = byName.try_emplace(AOwner);
    if (fresh)
      for (int i = 0, n = AOwner->ComponentCount(); i < n; ++i)
        if (TLangComponent* c = AOwner->Components(i)) names->second.try_emplace(LowerAscii(c->Name()), c);
    const auto found = names->second.find(LowerAscii(AName));
    return AName.empty() || found == names->second.end() ? nullptr : found->second;
  };
  for (const TLangIniFile::TLine& line : m_oIni->ReadSectionValues(FFormsSect)) {
    std::vector<std::string> parts = SplitTokens(line.m_sName, '-');
    if (parts.size() < 2) continue;
    std::string value = DecodeStr(line.m_sValue);
    auto form = std::find_if(AForms.begin(), AForms.end(),
                             [&](TLangComponent* f) { return SameText(f->ClassName(), parts.front()); });
    if (form == AForms.end()) continue;
    TLangComponent* cur = *form;
    std::string key = cur->ClassName();
    for (size_t i = 1; cur && i + 1 < parts.size(); ++i) {
      cur = find(cur, parts[i]);
      if (cur) key += "-" + cur->Name();
    }
    if (!cur) continue;
    key += "-" + parts.back();
    if (Excluded(key)) continue;
    SetPropertyByPath(cur, parts.back(), value);
  }
}

bool TIniLanguage::Excluded(const std::string& AKey) const {
  return std::any_of(m_aComponentExcludes.begin(), m_aComponentExcludes.end(),
                     [&](const std::string& m) { return MatchMask(m, AKey); });
}

// Consulted when a template is written, not when a file is applied: an entry outside these masks
// is still translated if the file has it.
bool TIniLanguage::Included(const std::string& AKey) const {
  return std::any_of(m_aComponentIncludes.begin(), m_aComponentIncludes.end(),
                     [&](const std::string& m) { return MatchMask(m, AKey); });
}

// The added "-" keeps masks of longer class names: clearing "TfmMain" leaves "TfmMainExtra-*" in
// place. Masks that begin with a wildcard stay as well.
void TIniLanguage::ClearExcludesForComponent(const std::string& ACompClassName) {
  std::erase_if(m_aComponentExcludes, [&](const std::string& p) { return StartsWithText(p, ACompClassName + "-"); });
}

void TIniLanguage::ClearIncludesForComponent(const std::string& ACompClassName) {
  std::erase_if(m_aComponentIncludes, [&](const std::string& p) { return StartsWithText(p, ACompClassName + "-"); });
}

// Makes a text fit one line: CR or CR LF becomes the two characters \n, and a backslash is doubled
// so that DecodeStr can tell it from an escape.
std::string TIniLanguage::EncodeStr(const std::string& AStr) {
  std::string out;
  for (size_t i = 0; i < AStr.size(); ++i) {
    char c = AStr[i];
    if (c == '\r') {
      out += "\\n";
      if (i + 1 < AStr.size() && AStr[i + 1] == '\n') ++i;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  // Only a text quoted at both ends gets its outer quotes escaped: "Hi" with its quotes is stored
  // as \"Hi\". The last quote is popped first because the suffix brings it back with its
  // backslash.
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') {
    out.pop_back();
    out = "\\" + out + "\\\"";
  }
  return out;
}

std::string TIniLanguage::DecodeStr(const std::string& AStr) {
  std::string out;
  for (size_t i = 0; i < AStr.size(); ++i) {
    char c = AStr[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps to the character after the backslash; a backslash at the very end of the text is
    // dropped.
    if (++i >= AStr.size()) break;
    switch (AStr[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += "\r\n"; break;
      default:
        // The whole character is dropped, not just the first byte of its UTF-8 form.
        if (static_cast<unsigned char>(AStr[i]) >= 0xC0)
          while (i + 1 < AStr.size() && (static_cast<unsigned char>(AStr[i + 1]) & 0xC0) == 0x80) ++i;
        break;
    }
  }
  return out;
}

// ---- template ----

namespace {

// Walks a component tree and writes the texts that pass the filter, under the keys TranslateLines
// reads.
class TTemplateWriter {
public:
  TTemplateWriter(TLangIniWriter& AIni, const std::string& ASection,
                  const std::function<bool(const std::string&)>& AWanted)
      : m_oIni(AIni), m_sSection(ASection), m_fnWanted(AWanted) {}

  // Component levels are joined with "-" and property levels with ".", which is what lets the
  // reader separate component names from the property path.
  void WriteComponent(TLangComponent* AComponent, const std::string& APrefix) {
    WriteObject(AComponent, APrefix);
    for (int i = 0, n = AComponent->ComponentCount(); i < n; ++i)
      if (TLangComponent* c = AComponent->Components(i)) WriteComponent(c, APrefix + c->Name() + "-");
  }

private:
  void WriteObject(TLangObject* AObject, const std::string& APrefix) {
    // An object that refers back to one of its holders would never end.
    if (std::find(m_aPath.begin(), m_aPath.end(), AObject) != m_aPath.end()) return;
    // Holds just the chain of objects now being visited. An object reached through two separate
    // holders is therefore written under both; only a loop back into the chain is cut.
    m_aPath.push_back(AObject);
    if (auto* list = dynamic_cast<TLangStrings*>(AObject)) {
      for (int i = 0, n = list->Count(); i < n; ++i)
        Write(APrefix + "Strings(" + std::to_string(i) + ")", list->Get(i));
    } else if (auto* coll = dynamic_cast<TLangCollection*>(AObject)) {
      // The index belongs directly after the property name, so the closing "." is taken off:
      // "TfmMain-Grid-Columns." becomes "TfmMain-Grid-Columns<0>." for the first item.
      std::string base = APrefix.substr(0, APrefix.size() - 1);
      for (int i = 0, n = coll->Count(); i < n; ++i)
        if (TLangObject* item = coll->Item(i)) WriteObject(item, base + "<" + std::to_string(i) + ">.");
    } else {
      for (const TLangPropInfo& p : AObject->Properties()) {
        if (p.m_eKind == TLangPropKind::lpkString) {
          std::string v = AObject->GetStrProp(p.m_sName);
          // Empty properties are left out, whereas empty lines of a string list are offered to the
          // filter like the others.
          if (!v.empty()) Write(APrefix + p.m_sName, v);
        } else if (p.m_eKind == TLangPropKind::lpkObject) {
          if (TLangObject* sub = AObject->GetObjProp(p.m_sName)) WriteObject(sub, APrefix + p.m_sName + ".");
        }
      }
    }
    m_aPath.pop_back();
  }

  void Write(const std::string& AKey, const std::string& AValue) {
    if (m_fnWanted(AKey)) m_oIni.WriteString(m_sSection, AKey, ValueLine(TIniLanguage::EncodeStr(AValue)));
  }

  // A reference, so the INI writer must outlive this object.
  TLangIniWriter& m_oIni;
  std::string m_sSection;
  std::function<bool(const std::string&)> m_fnWanted;
  std::vector<TLangObject*> m_aPath;
};

}  // namespace

// Form entries are merged into an existing file, while the strings section is replaced as a whole,
// so numbers no longer in the table disappear. All changes are gathered in memory and the file is
// replaced in the last step; an error before that leaves it as it was.
void TIniLanguage::SaveAs(const std::string& AIniPath) {
  TLangIniWriter ini(AIniPath);
  TTemplateWriter forms(ini, FFormsSect, [this](const std::string& AKey) { return Included(AKey) && !Excluded(AKey); });
  for (TLangComponent* form : m_aTranslateForms.Items()) forms.WriteComponent(form, form->ClassName() + "-");

  std::vector<std::string> lines;
  for (const TResStringEntry& e : ResStringTable()) {
    std::string text;
    // With a file loaded its translations go into the template; texts it lacks appear in their
    // built-in wording.
    if (!LookupResString(e.m_nNumber, text)) text = e.m_sText;
    lines.push_back("Str" + std::to_string(e.m_nNumber) + "=" + ValueLine(EncodeStr(text)));
  }
  ini.WriteSection(FStringsSect, lines);
  ini.Save();
}

// ---- language lists ----

bool ReadLangInfo(const std::string& AFileName, TLangInfo& VInfo) {
  std::unique_ptr<TLangIniFile> ini;
  // VInfo is untouched when reading fails. On success m_sFileName is still left to the caller,
  // which knows the name without its folder.
  try {
    ini = TLangIniFile::FromFile(AFileName);
  } catch (const EFileError&) {
    return false;
  }
  VInfo.m_sTitle = ini->ReadString(kGlobalSect, "Title", "");
  VInfo.m_sAuthor = ini->ReadString(kGlobalSect, "Author", "");
  VInfo.m_nLangId = HexToLangId(ini->ReadString(kGlobalSect, "LangId", ""));
  return true;
}

void GetLanguageList(const std::string& ADir, const std::string& APrefix, TALangs& VList) {
  VList.clear();
  std::error_code ec;
  // The error code form of the iterator raises nothing: a missing folder gives an empty list, and
  // an error midway ends the list with what was found so far.
  for (std::filesystem::directory_iterator it(ADir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The 4 is the length of ".lng"; adding it to the prefix keeps the two from overlapping. With
    // the prefix "a.l" the name "a.lng" is refused, having 5 characters where 7 are needed.
    if (name.size() < APrefix.size() + 4 || !StartsWithText(name, APrefix) || !EndsWithText(name, ".lng")) continue;
    // Folders are skipped, and so is anything else that is no plain file (a
    // pipe would block the reading); a link counts as what it points to.
    std::error_code typeErr;
    if (!it->is_regular_file(typeErr)) continue;
    TLangInfo info;
    if (!ReadLangInfo(it->path().string(), info)) continue;
    info.m_sFileName = name;
    VList.push_back(info);
  }
}

// Gives the position of the first match, or -1; several files may carry the same id, and 0 matches
// those without a usable one.
int FindLangById(const TALangs& AList, int32_t ALangId) {
  for (size_t i = 0; i < AList.size(); ++i)
    if (AList[i].m_nLangId == ALangId) return static_cast<int>(i);
  return -1;
}

// Compares letter case exactly, unlike the prefix and extension tests that built the list.
int FindLangByFile(const TALangs& AList, const std::string& AFileName) {
  for (size_t i = 0; i < AList.size(); ++i)
    if (AList[i].m_sFileName == AFileName) return static_cast<int>(i);
  return -1;
}
