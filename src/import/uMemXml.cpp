#include "uMemXml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "osAtomicFile.h"
#include "uErrors.h"

namespace {

// Upper case for name comparison: ASCII letters and the Cyrillic letters
// that windows-1251 holds (in their UTF-8 form).
std::string UpperName(std::string_view AName) {
  std::string r(AName);
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    if (c >= 'a' && c <= 'z') {
      r[i] = static_cast<char>(c - 32);
      continue;
    }
    if (c < 0xD0 || c > 0xD2 || i + 1 >= r.size()) continue;
    unsigned char d = static_cast<unsigned char>(r[i + 1]);
    if (d < 0x80 || d > 0xBF) continue;
    if (c == 0xD0 && d >= 0xB0) {  // а..п
      r[i + 1] = static_cast<char>(d - 0x20);
    } else if (c == 0xD1 && d <= 0x8F) {  // р..я
      r[i] = static_cast<char>(0xD0);
      r[i + 1] = static_cast<char>(d + 0x20);
    } else if (c == 0xD1 && d <= 0x9F) {  // ѐ..џ
      r[i] = static_cast<char>(0xD0);
      r[i + 1] = static_cast<char>(d - 0x10);
    } else if (c == 0xD2 && d == 0x91) {  // ґ
      r[i + 1] = static_cast<char>(0x90);
    }
    ++i;
  }
  return r;
}

// Position of AChar in [AFrom, ATo) of AText, or npos.
size_t FindIn(std::string_view AText, char AChar, size_t AFrom, size_t ATo) {
  if (AFrom >= ATo) return std::string_view::npos;
  size_t p = AText.substr(AFrom, ATo - AFrom).find(AChar);
  return p == std::string_view::npos ? p : AFrom + p;
}

// The position after the character at APos: a whole UTF-8 sequence, so that
// skipping a character never cuts one.
size_t NextChar(std::string_view AText, size_t APos) {
  if (APos >= AText.size()) return APos + 1;
  size_t next = APos + 1;
  while (next < AText.size() && (static_cast<unsigned char>(AText[next]) & 0xC0) == 0x80) ++next;
  return next;
}

std::string_view TrimControls(std::string_view AText) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!AText.empty() && blank(AText.front())) AText.remove_prefix(1);
  while (!AText.empty() && blank(AText.back())) AText.remove_suffix(1);
  return AText;
}

const std::string kLineEnd = "\r\n";

// The program's XML files are a few kilobytes; anything far larger is no
// file of ours and is refused before it is read.
constexpr size_t kMaxFileBytes = size_t{16} << 20;

// Elements below this depth are taken as empty: real files nest a few levels,
// and the indentation of a deeper tree would grow the written text
// quadratically.
constexpr size_t kMaxDepth = 256;

// ---- well-formedness ----

bool IsXmlSpace(char AChar) { return AChar == ' ' || AChar == '\t' || AChar == '\r' || AChar == '\n'; }

size_t SkipXmlSpace(std::string_view AText, size_t APos) {
  while (APos < AText.size() && IsXmlSpace(AText[APos])) ++APos;
  return APos;
}

// The end of the name that starts at APos (APos itself when there is none).
size_t XmlNameEnd(std::string_view AText, size_t APos) {
  static constexpr std::string_view kDelimiters("<>/=?!\"'&;[]\0", 14);
  while (APos < AText.size() && !IsXmlSpace(AText[APos]) && kDelimiters.find(AText[APos]) == std::string_view::npos)
    ++APos;
  return APos;
}

// Every "&" starts a reference: &name; &#digits; or &#xhex;.
bool ReferencesValid(std::string_view AText) {
  for (size_t amp = AText.find('&'); amp != std::string_view::npos; amp = AText.find('&', amp + 1)) {
    size_t end = amp + 1;
    if (end < AText.size() && AText[end] == '#') {
      const bool hex = ++end < AText.size() && AText[end] == 'x';
      const size_t digits = end + (hex ? 1 : 0);
      end = digits;
      while (end < AText.size() && (hex ? std::isxdigit(static_cast<unsigned char>(AText[end])) != 0
                                        : AText[end] >= '0' && AText[end] <= '9'))
        ++end;
      if (end == digits) return false;
    } else {
      end = XmlNameEnd(AText, end);
      if (end == amp + 1) return false;
    }
    if (end >= AText.size() || AText[end] != ';') return false;
  }
  return true;
}

// The attributes of a start tag from APos up to its ">" or "/>": each
// name="value" or name='value', after white space, once. VEnd: that ">" or
// "/"; false when the tag does not end so.
bool AttributesWellFormed(std::string_view AText, size_t APos, size_t& VEnd) {
  std::vector<std::string_view> names;
  for (;;) {
    const size_t at = SkipXmlSpace(AText, APos);
    if (at >= AText.size()) return false;
    if (AText[at] == '>' || AText.substr(at, 2) == "/>") {
      VEnd = at;
      return true;
    }
    const size_t nameEnd = XmlNameEnd(AText, at);
    if (at == APos || nameEnd == at) return false;
    const std::string_view name = AText.substr(at, nameEnd - at);
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
    size_t p = SkipXmlSpace(AText, nameEnd);
    if (p >= AText.size() || AText[p] != '=') return false;
    p = SkipXmlSpace(AText, p + 1);
    if (p >= AText.size() || (AText[p] != '"' && AText[p] != '\'')) return false;
    const size_t close = AText.find(AText[p], p + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view value = AText.substr(p + 1, close - p - 1);
    if (value.find('<') != std::string_view::npos || !ReferencesValid(value)) return false;
    APos = close + 1;
  }
}

// The end of the doctype declaration at APos (after its ">"), its internal
// subset's brackets and quoted texts taken whole; npos when it never ends.
size_t DoctypeEnd(std::string_view AText, size_t APos) {
  int brackets = 0;
  for (size_t i = APos + 2; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '"' || c == '\'') {
      i = AText.find(c, i + 1);
      if (i == std::string_view::npos) return i;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Whether AText is well-formed XML as far as its structure goes: every tag,
// comment, processing instruction and CDATA section complete, elements
// nested and closed by their own names, one root element with only white
// space, comments and processing instructions around it, attribute values
// quoted, every "&" a reference. The characters themselves are not judged:
// the store writes control characters as they are.
bool IsWellFormedXml(std::string_view AText) {
  constexpr size_t npos = std::string_view::npos;
  std::vector<std::string_view> open;
  bool root = false;
  size_t i = 0;
  auto skipPast = [&](std::string_view AEnd, size_t AFrom) {
    const size_t e = AText.find(AEnd, AFrom);
    i = e == npos ? npos : e + AEnd.size();
    return e != npos;
  };
  while (i < AText.size()) {
    const std::string_view rest = AText.substr(i);
    if (rest[0] != '<') {
      const size_t lt = AText.find('<', i);
      const std::string_view text = AText.substr(i, lt == npos ? npos : lt - i);
      if (open.empty() && SkipXmlSpace(text, 0) != text.size()) return false;
      if (!ReferencesValid(text)) return false;
      i = lt == npos ? AText.size() : lt;
    } else if (rest.starts_with("<!--")) {
      if (!skipPast("-->", i + 4)) return false;
    } else if (rest.starts_with("<![CDATA[")) {
      if (open.empty() || !skipPast("]]>", i + 9)) return false;
    } else if (rest.starts_with("<?")) {
      if (!skipPast("?>", i + 2)) return false;
    } else if (rest.starts_with("<!DOCTYPE")) {
      if (root) return false;
      i = DoctypeEnd(AText, i);
      if (i == npos) return false;
    } else if (rest.starts_with("</")) {
      const size_t nameEnd = XmlNameEnd(AText, i + 2);
      const size_t gt = SkipXmlSpace(AText, nameEnd);
      if (gt >= AText.size() || AText[gt] != '>' || open.empty() || open.back() != AText.substr(i + 2, nameEnd - i - 2))
        return false;
      open.pop_back();
      i = gt + 1;
    } else {
      const size_t nameEnd = XmlNameEnd(AText, i + 1);
      size_t end = 0;
      if (nameEnd == i + 1 || (open.empty() && root) || !AttributesWellFormed(AText, nameEnd, end)) return false;
      root = true;
      if (AText[end] == '>') open.push_back(AText.substr(i + 1, nameEnd - i - 1));
      i = end + (AText[end] == '>' ? 1 : 2);
    }
  }
  return root && open.empty();
}

}  // namespace

// ---- TMXNodeList ----

struct TMXNodeList::TNameHash {
  static constexpr size_t kBuckets = 256;
  std::array<std::vector<std::pair<std::string, int>>, kBuckets> m_aBuckets;

  static size_t BucketOf(std::string_view AKey) {
    uint32_t h = 2166136261u;
    for (char c : AKey) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h % kBuckets;
  }
};

TMXNodeList::TMXNodeList() = default;
TMXNodeList::~TMXNodeList() = default;

const std::string& TMXNodeList::Names(int AIdx) const {
  PELLOX_ASSERT(AIdx >= 0 && AIdx < Count());
  return m_aItems[AIdx].m_sName;
}

void TMXNodeList::Delete(int AIdx) {
  PELLOX_ASSERT(AIdx >= 0 && AIdx < Count());
  m_aItems.erase(m_aItems.begin() + AIdx);
  FNameHashValid = false;
}

void TMXNodeList::Clear() {
  m_aItems.clear();
  FNameHashValid = false;
}

TMXNode* TMXNodeList::AddNode(const std::string& ANodeName) {
  m_aItems.push_back({ANodeName, std::make_unique<TMXNode>()});
  FNameHashValid = false;
  return m_aItems.back().m_oNode.get();
}

int TMXNodeList::IndexOf(std::string_view S) const {
  if (!FNameHashValid) {
    if (!FNameHash)
      FNameHash = std::make_unique<TNameHash>();
    else
      for (auto& bucket : FNameHash->m_aBuckets) bucket.clear();
    for (int i = 0; i < Count(); ++i) {
      std::string key = UpperName(m_aItems[i].m_sName);
      size_t b = TNameHash::BucketOf(key);
      FNameHash->m_aBuckets[b].emplace_back(std::move(key), i);
    }
    FNameHashValid = true;
  }
  std::string key = UpperName(S);
  // Items went in in list order, so the first match is the lowest position.
  for (const auto& [name, idx] : FNameHash->m_aBuckets[TNameHash::BucketOf(key)])
    if (name == key) return idx;
  return -1;
}

TMXNode* TMXNodeList::GetNodeByName(std::string_view AName) const {
  int i = IndexOf(AName);
  return i < 0 ? nullptr : m_aItems[i].m_oNode.get();
}

TMXNode* TMXNodeList::GetNode(int AIdx) const {
  PELLOX_ASSERT(AIdx >= 0 && AIdx < Count());
  return m_aItems[AIdx].m_oNode.get();
}

TMXNode* TMXNodeList::FindNode(std::string_view ANodePath, bool ACreate) {
  PELLOX_ASSERT(!ANodePath.empty());
  TMXNodeList* list = this;
  TMXNode* node = nullptr;
  for (;;) {
    size_t sep = ANodePath.find('\\');
    std::string_view name = ANodePath.substr(0, sep);
    node = list->GetNodeByName(name);
    if (!node) {
      if (!ACreate) return nullptr;
      node = list->AddNode(std::string(name));
    }
    if (sep == std::string_view::npos) return node;
    ANodePath.remove_prefix(sep + 1);
    list = &node->ChildNodes();
  }
}

void TMXNodeList::MoveNodesTo(std::vector<std::unique_ptr<TMXNode>>& VNodes) {
  for (TItem& item : m_aItems) VNodes.push_back(std::move(item.m_oNode));
  Clear();
}

// ---- TMXNode ----

TMXNode::TMXNode() = default;

TMXNode::~TMXNode() {
  // A file may nest elements deeper than the stack would allow to recurse.
  std::vector<std::unique_ptr<TMXNode>> pending;
  m_aNodes.MoveNodesTo(pending);
  while (!pending.empty()) {
    std::unique_ptr<TMXNode> node = std::move(pending.back());
    pending.pop_back();
    node->m_aNodes.MoveNodesTo(pending);
  }
}

bool TMXNode::NodeExists(std::string_view ANode) const { return m_aNodes.IndexOf(ANode) >= 0; }

TMXNode* TMXNode::AddNode(const std::string& ANode) { return m_aNodes.AddNode(ANode); }

void TMXNode::EraseNode(std::string_view ANode) {
  int i = m_aNodes.IndexOf(ANode);
  if (i >= 0) m_aNodes.Delete(i);
}

void TMXNode::ClearNodes() { m_aNodes.Clear(); }

bool TMXNode::AttrExists(std::string_view AAttr) const {
  for (const TAttr& a : m_aAttrs)
    if (SameXmlName(a.first, AAttr)) return true;
  return false;
}

std::string TMXNode::GetNodeAttr(std::string_view AAttr) const {
  for (const TAttr& a : m_aAttrs)
    if (SameXmlName(a.first, AAttr)) return a.second;
  return {};
}

void TMXNode::RemoveNodeAttr(std::string_view AAttr) {
  for (auto it = m_aAttrs.begin(); it != m_aAttrs.end(); ++it)
    if (SameXmlName(it->first, AAttr)) {
      m_aAttrs.erase(it);
      return;
    }
}

void TMXNode::SetNodeAttr(const std::string& AAttr, const std::string& AValue) {
  if (AValue.empty()) {
    RemoveNodeAttr(AAttr);
    return;
  }
  for (TAttr& a : m_aAttrs)
    if (SameXmlName(a.first, AAttr)) {
      a = {AAttr, AValue};
      return;
    }
  m_aAttrs.emplace_back(AAttr, AValue);
}

void TMXNode::AppendAttr(std::string_view AAttr, std::string AValue) {
  m_aAttrs.emplace_back(AAttr, std::move(AValue));
}

void TMXNode::SetNodeText(const std::string& AText) {
  PELLOX_ASSERT(m_aNodes.Count() == 0);
  m_sValueText = AText;
}

// ---- TMemXml ----

TMemXml::TMemXml(const std::string& AFileName) : TMemXml(AFileName, TTextEncoding::None) {}

TMemXml::TMemXml(const std::string& AFileName, TTextEncoding AEncoding)
    : FFileName(AFileName), FEncoding(AEncoding), m_oRootNode(std::make_unique<TMXNode>()) {
  LoadFile();
}

TMemXml::~TMemXml() = default;

void TMemXml::Clear() {
  m_oRootNode->ClearNodes();
  m_sDocType.clear();
  m_fDamaged = false;
}

std::string TMemXml::DecodeXmlValue(std::string_view AStr, bool) const {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(AStr.size());
  for (;;) {
    size_t amp = AStr.find('&');
    out.append(AStr.substr(0, amp));
    if (amp == std::string_view::npos) return out;
    AStr.remove_prefix(amp);
    size_t skip = 1;
    char ch = '&';  // any other sequence is copied unchanged
    for (const auto& [entity, c] : kEntities)
      if (AStr.starts_with(entity)) {
        skip = entity.size();
        ch = c;
        break;
      }
    out += ch;
    AStr.remove_prefix(skip);
  }
}

std::string TMemXml::EncodeXmlValue(std::string_view AStr, bool) const {
  std::string out;
  out.reserve(AStr.size());
  for (;;) {
    size_t special = AStr.find_first_of("\"&'<>");
    out.append(AStr.substr(0, special));
    if (special == std::string_view::npos) return out;
    switch (AStr[special]) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      default: out += "&gt;";
    }
    AStr.remove_prefix(special + 1);
  }
}

void TMemXml::ParseAttrs(std::string_view AText, size_t AFrom, size_t ATo, TMXNode& VNode) const {
  size_t scan = AFrom, nameStart = AFrom;
  for (;;) {
    size_t eq = FindIn(AText, '=', scan, ATo);
    if (eq == std::string_view::npos) return;
    std::string_view name = nameStart < eq ? TrimControls(AText.substr(nameStart, eq - nameStart)) : std::string_view{};
    size_t value = eq + 1;
    if (value < ATo && AText[value] == ' ') ++value;
    if (value < ATo && AText[value] == '"') {
      size_t close = FindIn(AText, '"', value + 1, ATo);
      if (close != std::string_view::npos) {
        VNode.AppendAttr(name, DecodeXmlValue(AText.substr(value + 1, close - value - 1), true));
        scan = close + 1;
        nameStart = NextChar(AText, close + 1);  // one separating character
        continue;
      }
    }
    // Not in double quotes: not stored.
    scan = value;
    nameStart = NextChar(AText, value);
  }
}

void TMemXml::SetText(const std::string& AText) {
  Clear();
  m_fDamaged = !IsWellFormedXml(AText);
  const std::string_view t(AText);
  constexpr size_t npos = std::string_view::npos;
  TMXNode* root = m_oRootNode.get();
  TMXNode* parent = root;
  std::vector<TMXNode*> stack;
  size_t pos = 0;
  for (;;) {
    size_t lt = t.find('<', pos);
    if (lt == npos) break;
    size_t gt = t.find('>', lt + 1);
    if (gt == npos) break;

    if (t[lt + 1] == '/') {
      if (gt == lt + 2) {  // "</>"
        pos = gt;
        continue;
      }
      // The name is not checked: a stray closing tag just goes up a level.
      if (stack.empty()) {
        parent = root;
      } else {
        parent = stack.back();
        stack.pop_back();
      }
      pos = gt + 1;
      continue;
    }

    size_t tagEnd = gt;
    bool empty = false;
    if (gt > lt + 1 && (t[gt - 1] == '/' || t[gt - 1] == '?')) {
      tagEnd = gt - 1;
      empty = t[gt - 1] == '/';
    }
    size_t nameEnd = FindIn(t, ' ', lt + 1, tagEnd);
    if (nameEnd == npos) nameEnd = tagEnd;
    const std::string_view name = t.substr(lt + 1, nameEnd - lt - 1);

    if (name == "!DOCTYPE") {
      // An internal subset holds tags of its own: count the nesting.
      int depth = 1;
      size_t i = nameEnd;
      for (; i < t.size(); ++i) {
        if (t[i] == '<')
          ++depth;
        else if (t[i] == '>' && --depth == 0)
          break;
      }
      m_sDocType = std::string(t.substr(lt, i - lt + 1));
      pos = i;
      continue;
    }

    if (name == "?xml") {
      ParseAttrs(t, nameEnd, tagEnd, *root);
      pos = gt + 1;
      continue;
    }

    TMXNode* node = parent->AddNode(std::string(name));
    ParseAttrs(t, nameEnd, tagEnd, *node);
    if (empty || stack.size() >= kMaxDepth) {
      pos = gt + 1;
      continue;
    }
    stack.push_back(parent);
    parent = node;
    size_t next = t.find('<', gt + 1);
    if (next == npos) break;
    // Only a leaf keeps its text: the text must run up to a closing tag.
    if (next > gt + 1 && next + 1 < t.size() && t[next + 1] == '/')
      node->SetNodeText(DecodeXmlValue(t.substr(gt + 1, next - gt - 1), false));
    pos = next;
  }
}

void TMemXml::GetText(std::string& VText) const {
  auto attrs = [this](const TMXNode& ANode, std::string& VOut) {
    for (const auto& [name, value] : ANode.Attrs()) {
      VOut += ' ';
      VOut += name;
      VOut += "=\"";
      VOut += EncodeXmlValue(value, true);
      VOut += '"';
    }
  };
  std::string pad;
  auto indent = [this, &pad](size_t ALevel, std::string& VOut) {
    while (pad.size() < ALevel * FIndent.size()) pad += FIndent;
    VOut.append(pad, 0, ALevel * FIndent.size());
  };

  VText = "<?xml";
  attrs(*m_oRootNode, VText);
  VText += "?>" + kLineEnd;
  if (!m_sDocType.empty()) VText += m_sDocType + kLineEnd;

  // Depth-first without recursion: each frame is a list and its next item.
  std::vector<std::pair<const TMXNodeList*, int>> stack{{&m_oRootNode->ChildNodes(), 0}};
  while (!stack.empty()) {
    const TMXNodeList* list = stack.back().first;
    const int i = stack.back().second;
    const size_t level = stack.size() - 1;
    if (i == list->Count()) {
      stack.pop_back();
      if (stack.empty()) break;
      indent(level - 1, VText);
      VText += "</" + stack.back().first->Names(stack.back().second - 1) + ">" + kLineEnd;
      continue;
    }
    ++stack.back().second;
    const TMXNode& node = *list->GetNode(i);
    const std::string& name = list->Names(i);
    indent(level, VText);
    VText += '<';
    VText += name;
    attrs(node, VText);
    if (node.ChildNodes().Count() > 0) {
      VText += ">" + kLineEnd;
      stack.emplace_back(&node.ChildNodes(), 0);
    } else if (node.ValueTextExists()) {
      VText += '>';
      VText += EncodeXmlValue(node.GetNodeText(), false);
      VText += "</" + name + ">" + kLineEnd;
    } else {
      VText += "/>" + kLineEnd;
    }
  }
}

void TMemXml::LoadFile() {
  if (FFileName.empty() || !OsFileExists(FFileName)) {
    Clear();
    return;
  }
  std::string bytes;
  TOsFileResult r = OsReadFile(FFileName, bytes, kMaxFileBytes);
  if (!r.Ok()) throw EFileError("Cannot open file \"" + FFileName + "\". " + r.m_sText);
  SetBytes(bytes);
}

void TMemXml::SetBytes(std::string_view ABytes) {
  if (ABytes.empty()) {
    SetText({});
    return;
  }
  TTextEncoding encoding = FEncoding;
  if (encoding == TTextEncoding::None) {
    encoding = OsDetectPreamble(ABytes);
    if (encoding == TTextEncoding::None) encoding = TTextEncoding::Ansi;
    FEncoding = encoding;
  } else if (OsEncodingPreamble(encoding).empty() && OsDetectPreamble(ABytes) == TTextEncoding::Utf8) {
    // Written as UTF-8 because the 8-bit code page could not hold it.
    encoding = TTextEncoding::Utf8;
  }
  if (ABytes.starts_with(OsEncodingPreamble(encoding))) ABytes.remove_prefix(OsEncodingPreamble(encoding).size());
  SetText(OsDecodeText(encoding, ABytes));
}

void TMemXml::GetBytes(std::string& VBytes) const {
  TTextEncoding encoding = FEncoding == TTextEncoding::None ? TTextEncoding::Ansi : FEncoding;
  std::string text;
  GetText(text);
  if (!OsEncodeText(encoding, text, VBytes)) {
    encoding = TTextEncoding::Utf8;  // never lose what the code page cannot hold
    OsEncodeText(encoding, text, VBytes);
  }
  VBytes.insert(0, OsEncodingPreamble(encoding));
}

void TMemXml::UpdateFile() {
  std::string bytes;
  GetBytes(bytes);
  TOsFileResult r = OsReplaceFile(FFileName, bytes);
  if (!r.Ok()) throw EFileError("Cannot create file \"" + FFileName + "\". " + r.m_sText);
}

void TMemXml::Rename(const std::string& AFileName, bool AReload) {
  FFileName = AFileName;
  if (AReload) LoadFile();
}

// ---- values ----

bool SameXmlName(std::string_view A, std::string_view B) {
  return A.size() == B.size() && UpperName(A) == UpperName(B);
}

std::string XmlBoolToStr(bool AValue) { return AValue ? "True" : "False"; }

bool XmlStrToBool(std::string_view AText, bool ADefault) {
  if (SameXmlName(AText, "True")) return true;
  if (SameXmlName(AText, "False")) return false;
  std::string_view digits = AText;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return ADefault;
  return digits.find_first_not_of('0') != std::string_view::npos;
}

bool XmlStrToInt(std::string_view AText, int32_t& VValue) {
  if (AText.starts_with('+')) {
    AText.remove_prefix(1);
    if (AText.starts_with('-')) return false;
  }
  int32_t v = 0;
  auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), v);
  if (ec != std::errc() || end != AText.data() + AText.size()) return false;
  VValue = v;
  return true;
}
