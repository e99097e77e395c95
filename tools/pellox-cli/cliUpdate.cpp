#include "cliUpdate.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "cliFormat.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uUtils.h"

int CliCheckUpdate(const TUpdateSettings& ASettings, bool AJson, std::ostream& AOut, std::ostream& AErr) {
  TAppUpdateInfo info;
  bool found = false;
  try {
    found = ModuleCheckUpdate(info, ASettings);
  } catch (const Exception& e) {
    AErr << e.what() << '\n';
    if (AJson) AOut << nlohmann::json{{"error", e.what()}}.dump() << '\n';
    return 1;
  }
  if (AJson) {
    nlohmann::json j{{"update", found}};
    if (found) {
      j["version"] = VersionText(info.m_nVersion);
      j["downloadLink"] = info.m_sFileUrl;
    } else {
      j["message"] = LoadResString(rsNoUpdates);
    }
    AOut << j.dump() << '\n';
  } else if (found) {
    AOut << VersionText(info.m_nVersion) << ' ' << LineText(info.m_sFileUrl) << '\n';
  } else {
    AOut << LoadResString(rsNoUpdates) << '\n';
  }
  return 0;
}
