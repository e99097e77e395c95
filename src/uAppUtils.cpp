#include "uAppUtils.h"

#include "osFolders.h"
#include "uUtils.h"

std::string GetAppDataDir(bool ACreate) {
  const std::string dir = GetSpecialFolder(CSIDL_APPDATA) + "/Veltrane/Pellox";
  // A folder that cannot be made shows up when the settings are written there.
  if (ACreate) osForceDirectories(dir);
  return dir;
}
