#include "cliUpdate.h"

#include <ostream>

#include <nlohmann/json.hpp>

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
    // Escaped, never cut: a terminal must not take the server's bytes for its own
    // commands or for a line of this program, and a script gets the whole link.
    AOut << VersionText(info.m_nVersion) << ' ' << OutsideText(info.m_sFileUrl, std::string::npos) << '\n';
  } else {
    AOut << LoadResString(rsNoUpdates) << '\n';
  }
  return 0;
}
