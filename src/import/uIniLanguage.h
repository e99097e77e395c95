#pragma once
// The interface-language engine: translates the registered forms from a
// language file (an INI text, ".lng") and, while a file is loaded, serves the
// translations of the numbered built-in texts through the text provider of
// uResStrings. Used from the GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rttiComponent.h"

// An INI text read whole into memory. Lines are trimmed; empty lines, lines
// starting with ";" and lines before the first section are skipped; names of
// sections and entries compare without letter case, and the first of two
// equal names counts.
class TLangIniFile {
public:
  struct TLine {
    std::string m_sName;   // empty for a line without "="
    std::string m_sValue;  // the whole line when it has no "="
  };

  // UTF-16 (either byte order) or UTF-8 text with a byte-order mark, else
  // windows-1251.
  static std::unique_ptr<TLangIniFile> FromBytes(std::string_view ABytes);
  // A missing file reads as an empty one; a file that cannot be read raises EFileError.
  static std::unique_ptr<TLangIniFile> FromFile(const std::string& AFileName);

  std::string ReadString(const std::string& ASection, const std::string& AName, const std::string& ADefault) const;
  // The lines of the section in file order; empty when it is missing.
  std::vector<TLine> ReadSectionValues(const std::string& ASection) const;

private:
  struct TSection {
    std::string m_sName;
    std::vector<TLine> m_aLines;
  };
  const TSection* FindSection(const std::string& AName) const;
  std::vector<TSection> m_aSections;
  // Section names in ASCII lower case to their place in m_aSections, so that
  // a file of many sections reads in linear time.
  std::unordered_map<std::string, size_t> m_aSectionIndex;
};

class TIniLanguage {
public:
  TIniLanguage();
  ~TIniLanguage();
  TIniLanguage(const TIniLanguage&) = delete;
  TIniLanguage& operator=(const TIniLanguage&) = delete;

  const std::string& FileName() const { return m_sFilename; }
  void SetFileName(const std::string& AFileName);  // only while unloaded

  bool Loaded() const { return m_oIni != nullptr; }
  // True loads FileName (unloading first), false unloads; the current value does nothing.
  // A failed load raises the error and leaves the engine unloaded.
  void SetLoaded(bool AValue);

  const std::string& FormsSect() const { return FFormsSect; }
  void SetFormsSect(const std::string& AValue) { FFormsSect = AValue; }
  const std::string& StringsSect() const { return FStringsSect; }
  void SetStringsSect(const std::string& AValue) { FStringsSect = AValue; }

  TLangComponentList& TranslateComponents() { return m_aTranslateForms; }
  void SetTranslateComponents(const TLangComponentList& AList) { m_aTranslateForms = AList; }
  const std::vector<std::string>& ComponentIncludes() const { return m_aComponentIncludes; }
  void SetComponentIncludes(const std::vector<std::string>& ALines) { m_aComponentIncludes = ALines; }
  const std::vector<std::string>& ComponentExcludes() const { return m_aComponentExcludes; }
  void SetComponentExcludes(const std::vector<std::string>& ALines) { m_aComponentExcludes = ALines; }

  const std::string& Title() const { return m_sTitle; }
  const std::string& Author() const { return m_sAuthor; }
  int32_t LangId() const { return m_nLangId; }
  const TLangIniFile* IniFile() const { return m_oIni.get(); }

  // Applies the Forms section to every registered form (the first of each class).
  void Translate();
  // Applies the Forms section to this one form.
  void Translate(TLangComponent* AComponent);
  // Writes a template for a translation from the registered forms and the numbered texts.
  void SaveAs(const std::string& AIniPath);

  void ClearExcludesForComponent(const std::string& ACompClassName);
  void ClearIncludesForComponent(const std::string& ACompClassName);

  static std::string EncodeStr(const std::string& AStr);
  static std::string DecodeStr(const std::string& AStr);

  // The text provider: the loaded file's translation of text number ANumber.
  bool LookupResString(int ANumber, std::string& VText) const;

private:
  void Load();
  void Unload();
  void TranslateLines(const std::vector<TLangComponent*>& AForms);
  bool Excluded(const std::string& AKey) const;
  bool Included(const std::string& AKey) const;

  std::unique_ptr<TLangIniFile> m_oIni;
  std::string m_sFilename;
  TLangComponentList m_aTranslateForms;
  std::string m_sTitle;
  std::string m_sAuthor;
  int32_t m_nLangId = 0;
  std::vector<std::string> m_aComponentIncludes;
  std::vector<std::string> m_aComponentExcludes;
  std::string FFormsSect;
  std::string FStringsSect;
  bool m_fProviderInstalled = false;
};

// Applies a property path (Name.Name(i).Name<i>...) to a component with a value.
// Raises EConvertError for an index that is no decimal number and EListError
// for an index outside a collection, or a negative string-list or node index.
void SetPropertyByPath(TLangObject* AComponent, const std::string& APath, const std::string& AValue);

struct TLangInfo {
  std::string m_sTitle;
  std::string m_sAuthor;
  int32_t m_nLangId = 0;
  std::string m_sFileName;  // without the folder
};
using TALangs = std::vector<TLangInfo>;

// Files "<APrefix>*.lng" of the folder (folders skipped), in the order the file
// system gives; a file that cannot be read is left out.
void GetLanguageList(const std::string& ADir, const std::string& APrefix, TALangs& VList);
// False when the file cannot be read; a missing file reads as an empty one.
bool ReadLangInfo(const std::string& AFileName, TLangInfo& VInfo);
int FindLangById(const TALangs& AList, int32_t ALangId);
int FindLangByFile(const TALangs& AList, const std::string& AFileName);

// The program's engine; the main window creates it and clears it before freeing it.
extern std::unique_ptr<TIniLanguage> g_oLanguage;
extern TALangs g_aLangs;
