#include "uAppUtils.h"

#include <filesystem>

#include "HtmlHelp.h"
#include "osFolders.h"
#include "uUtils.h"

std::string GetAppDataDir(bool ACreate) {
  const std::string base = GetSpecialFolder(CSIDL_APPDATA);
  const std::string dir = base + "/Veltrane/Pellox";
  // Without a configuration folder the path hangs off the root, where nothing
  // is created. A folder that cannot be made shows up when the settings are
  // written there.
  if (ACreate && !base.empty()) osForceDirectories(dir);
  return dir;
}

bool HtmlHelpAvailable() { return HtmlHelpLoaded(); }

std::vector<std::string> HelpFileNames(const std::string& AProgram, const std::string& ALanguage) {
  std::vector<std::string> names;
  const auto guide = [](const std::string& APath) {
    return std::filesystem::path(APath).filename().replace_extension(".chm").string();
  };
  if (!ALanguage.empty()) names.push_back(guide(ALanguage));
  const std::string own = guide(AProgram);
  if (names.empty() || names.front() != own) names.push_back(own);
  return names;
}
