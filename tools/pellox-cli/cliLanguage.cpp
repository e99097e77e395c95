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
