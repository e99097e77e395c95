#include "uAppUtils.h"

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
