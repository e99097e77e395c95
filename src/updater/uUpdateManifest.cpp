// The update manifest: JSON read through nlohmann's SAX interface, because its
// tree keeps the last of two equal member names and forgets how a number was
// written, while the manifest's rules want the first name and the written text.

#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "uAppConst.h"
#include "uAppUpdater.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

// A JSON value as the manifest rules see it.
struct TJsonValue {
  enum TKind { jvNull, jvScalar, jvObject, jvArray };
  TKind m_eKind = jvNull;
  std::string m_sText;                // a string's text, a number's written form, true or false
  std::vector<std::string> m_aNames;  // of an object, the first of equal names only
  std::vector<TJsonValue> m_aValues;  // of an object (beside m_aNames) or an array

  const TJsonValue* Member(const std::string& AName) const {
    for (size_t i = 0; i < m_aNames.size(); ++i)
      if (m_aNames[i] == AName) return &m_aValues[i];
    return nullptr;
  }
  // The value as text; null, objects and arrays have none.
  std::string Text() const { return m_eKind == jvScalar ? m_sText : std::string(); }
};

// Builds the tree. Values below the deepest level that the manifest uses are
// kept as empty containers of their kind, so that memory and the depth of the
// tree stay bounded whatever the input nests.
class TManifestSax : public nlohmann::json_sax<nlohmann::json> {
public:
  static constexpr size_t MAX_DEPTH = 6;  // top, items, entry, versions, entry, member

  TJsonValue m_oRoot;

  bool null() override { return Scalar(TJsonValue::jvNull, {}); }
  bool boolean(bool AValue) override { return Scalar(TJsonValue::jvScalar, AValue ? "true" : "false"); }
  // A JSON integer has one written form, which printing the value gives back
  // (bar "-0", which reads as 0 everywhere a manifest text is used).
  bool number_integer(number_integer_t AValue) override { return Scalar(TJsonValue::jvScalar, std::to_string(AValue)); }
  bool number_unsigned(number_unsigned_t AValue) override {
    return Scalar(TJsonValue::jvScalar, std::to_string(AValue));
  }
  bool number_float(number_float_t, const string_t& AText) override { return Scalar(TJsonValue::jvScalar, AText); }
  bool string(string_t& AValue) override { return Scalar(TJsonValue::jvScalar, std::move(AValue)); }
  bool binary(binary_t&) override { return Scalar(TJsonValue::jvNull, {}); }
  bool start_object(size_t) override { return Open(TJsonValue::jvObject); }
  bool start_array(size_t) override { return Open(TJsonValue::jvArray); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& AName) override {
    m_fSkipNext = m_nSkipped > 0 || !m_aNames.back().insert(AName).second;
    if (!m_fSkipNext) m_sKey = std::move(AName);
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
  std::vector<TJsonValue*> m_aOpen;                       // the containers being read, innermost last
  std::vector<std::unordered_set<std::string>> m_aNames;  // the member names read so far, beside m_aOpen
  size_t m_nSkipped = 0;                                  // depth inside a value that is not kept
  bool m_fSkipNext = false;                               // the next value belongs to a repeated name
  std::string m_sKey;

  // Places a new value in the innermost container; null when it is not kept.
  TJsonValue* Place(TJsonValue::TKind AKind) {
    const bool skip = m_nSkipped > 0 || m_fSkipNext;
    m_fSkipNext = false;
    if (skip) return nullptr;
    TJsonValue* v = &m_oRoot;
    if (!m_aOpen.empty()) {
      TJsonValue& parent = *m_aOpen.back();
      if (parent.m_eKind == TJsonValue::jvObject) parent.m_aNames.push_back(std::move(m_sKey));
      v = &parent.m_aValues.emplace_back();
    }
    v->m_eKind = AKind;
    return v;
  }

  bool Scalar(TJsonValue::TKind AKind, std::string AText) {
    if (TJsonValue* v = Place(AKind)) v->m_sText = std::move(AText);
    return true;
  }

  bool Open(TJsonValue::TKind AKind) {
    TJsonValue* v = Place(AKind);
    if (!v || m_aOpen.size() + 1 >= MAX_DEPTH) {
      ++m_nSkipped;
    } else {
      m_aOpen.push_back(v);
      m_aNames.emplace_back();
    }
    return true;
  }

  bool Close() {
    if (m_nSkipped > 0) {
      --m_nSkipped;
    } else {
      m_aOpen.pop_back();
      m_aNames.pop_back();
    }
    return true;
  }
};

[[noreturn]] void TypeError(const std::string& APath) {
  throw Exception(FormatStr(LoadResString(rsManifestType), APath));
}

// The value at APath must be a container of AKind.
const TJsonValue& Expect(const TJsonValue& AValue, TJsonValue::TKind AKind, const std::string& APath) {
  if (AValue.m_eKind != AKind) TypeError(APath);
  return AValue;
}

bool HasText(const TJsonValue& AObject, const char* AName, const char* AText) {
  const TJsonValue* v = AObject.Member(AName);
  return v && v->Text() == AText;
}

// Dotted decimal text: a sign, a blank, a zero byte or any other character makes
// it no version, where StrToVersion would read a part of it.
bool IsVersionText(const std::string& AText) {
  return !AText.empty() && AText.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

bool ReadUpdateManifest(std::string_view AJson, TAppUpdateInfo& VInfo) {
  TManifestSax sax;
  if (!nlohmann::json::sax_parse(AJson.begin(), AJson.end(), &sax)) return false;
  const TJsonValue& root = Expect(sax.m_oRoot, TJsonValue::jvObject, "/");
  const TJsonValue* items = root.Member("items");
  if (!HasText(root, "kind", "updates") || !items) return false;

  bool found = false;
  const std::string itemsPath = "/items";
  const TJsonValue& itemList = Expect(*items, TJsonValue::jvArray, itemsPath);
  for (size_t i = 0; i < itemList.m_aValues.size(); ++i) {
    const std::string itemPath = itemsPath + "/" + std::to_string(i);
    const TJsonValue& item = Expect(itemList.m_aValues[i], TJsonValue::jvObject, itemPath);
    const TJsonValue* versions = item.Member("versions");
    if (!HasText(item, "kind", "updates#software") || !HasText(item, "id", "Pellox") || !versions) continue;

    const std::string versionsPath = itemPath + "/versions";
    const TJsonValue& versionList = Expect(*versions, TJsonValue::jvArray, versionsPath);
    for (size_t j = 0; j < versionList.m_aValues.size(); ++j) {
      const TJsonValue& entry =
          Expect(versionList.m_aValues[j], TJsonValue::jvObject, versionsPath + "/" + std::to_string(j));
      const TJsonValue* version = entry.Member("version");
      if (!(HasText(entry, "kind", "versions#stable") || HasText(entry, "kind", "versions#beta")) || !version ||
          !IsVersionText(version->Text()))
        continue;
      uint32_t v = 0;
      StrToVersion(version->Text(), v);
      const TJsonValue* link = entry.Member("downloadLink");
      if (CompareVersion(v, VInfo.m_nVersion) != 1 || !link || link->Text().empty()) continue;
      VInfo.m_nVersion = v;
      VInfo.m_sFileUrl = link->Text();
      found = true;
    }
  }
  return found;
}
