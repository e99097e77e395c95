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
  auto engine = std::make_unique<TIniLanguage>();
  engine->SetFileName(AFileName);
  engine->SetLoaded(true);
  g_oLanguage = std::move(engine);
  m_fInstalled = true;
}

TCliLanguage::~TCliLanguage() {
  if (!m_fInstalled) return;
  const std::unique_ptr<TIniLanguage> engine = std::move(g_oLanguage);  // the global is null first
  engine->SetLoaded(false);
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
