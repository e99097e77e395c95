#include "cliLanguage.h"

#include <algorithm>

#include "osModules.h"
#include "uAppConfig.h"
#include "uAppConst.h"
#include "uAppUtils.h"
#include "uErrors.h"
#include "uIniLanguage.h"
#include "uPaths.h"
#include "uUtils.h"

namespace {

// The window's choice of the built-in texts.
constexpr const char* LANG_INTERNAL = "<internal>";
// The window's language files are named after it.
constexpr const char* LANG_PREFIX = "Pellox-";

}  // namespace

std::string InterfaceLanguageFile(const std::string& AFolder, const std::string& AChoice, int32_t ASystemLangId) {
  if (AChoice == LANG_INTERNAL) return {};
  TALangs langs;
  GetLanguageList(AFolder, LANG_PREFIX, langs);
  const int index = AChoice.empty() ? FindLangById(langs, ASystemLangId) : FindLangByFile(langs, AChoice);
  return index < 0 ? std::string() : ExpandRelativePath(langs[index].m_sFileName, AFolder);
}

std::string CliLanguageFolder() { return ProgramDataBeside(OsProgramDir(), PELLOX_DATA_FROM_CLI, "Languages"); }

std::vector<std::string> ShippedLanguageFiles() {
  const std::string folder = CliLanguageFolder();
  TALangs langs;
  GetLanguageList(folder, LANG_PREFIX, langs);
  std::vector<std::string> files;
  for (const TLangInfo& l : langs) files.push_back(ExpandRelativePath(l.m_sFileName, folder));
  std::sort(files.begin(), files.end());
  return files;
}

std::string SettingsLanguage() {
  try {
    TAppConfig config;
    config.SetFileName(GetAppDataDir(false) + "/Pellox.xml");
    return config.Language();
  } catch (const std::exception&) {
    return {};  // unreadable settings: the window's start says so; the messages stay built-in
  }
}

TCliLanguage::TCliLanguage(const std::string& AFileName) {
  if (AFileName.empty()) return;
  // The engine reads a missing file as an empty one; here it is a mistyped name.
  std::error_code ec;
  if (!std::filesystem::exists(AFileName, ec)) throw EFileError(FormatStr(LoadResString(rsCliNoSuchFile), AFileName));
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
  return FormText(AName + "-Caption", ADefault);
}

std::string FormText(const std::string& AKey, const std::string& ADefault) {
  const TLangIniFile* ini = g_oLanguage ? g_oLanguage->IniFile() : nullptr;
  const std::string value = ini ? ini->ReadString(g_oLanguage->FormsSect(), AKey, "") : "";
  if (value.empty()) return ADefault;
  const std::string text = TIniLanguage::DecodeStr(value);
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&&" stays one "&"
    r += text[i];
  }
  return r;
}
