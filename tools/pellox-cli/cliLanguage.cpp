#include "cliLanguage.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "uErrors.h"
#include "uIniLanguage.h"

TCliLanguage::TCliLanguage(const std::string& AFileName) {
  if (AFileName.empty()) return;
  // The engine reads a missing file as an empty one; here it is a mistyped name.
  std::error_code ec;
  if (!std::filesystem::exists(AFileName, ec)) throw EFileError(AFileName + ": " + std::strerror(ENOENT));
  m_pEngine = std::make_unique<TIniLanguage>();
  m_pEngine->SetFileName(AFileName);
  m_pEngine->SetLoaded(true);
  g_oLanguage = m_pEngine.get();
}

TCliLanguage::~TCliLanguage() {
  if (!m_pEngine) return;
  g_oLanguage = nullptr;
  m_pEngine->SetLoaded(false);
}

std::string FormCaption(const std::string& AName, const std::string& ADefault) {
  const TLangIniFile* ini = g_oLanguage ? g_oLanguage->IniFile() : nullptr;
  const std::string value = ini ? ini->ReadString(g_oLanguage->FormsSect(), AName + "-Caption", "") : "";
  if (value.empty()) return ADefault;
  const std::string text = TIniLanguage::DecodeStr(value);
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&&" stays one "&"
    r += text[i];
  }
  return r;
}
