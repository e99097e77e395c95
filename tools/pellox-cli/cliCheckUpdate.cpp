#include "cliCheckUpdate.h"

#include "cliFormat.h"
#include "uAppConst.h"
#include "uUtils.h"

TCliReport CmdCheckUpdate(const TUpdateSettings& ASettings) {
  TAppUpdateInfo info;
  TCliReport r;
  const bool found = ModuleCheckUpdate(info, ASettings);
  r.m_oJson["update"] = found;
  if (found) {
    r.m_sText = VersionText(info.m_nVersion) + ' ' + LineText(info.m_sFileUrl) + '\n';
    r.m_oJson["version"] = VersionText(info.m_nVersion);
    r.m_oJson["downloadLink"] = info.m_sFileUrl;
  } else {
    r.m_sText = LoadResString(rsNoUpdates) + '\n';
    r.m_oJson["message"] = LoadResString(rsNoUpdates);
  }
  return r;
}

TCliReport CmdCheckUpdate() { return CmdCheckUpdate(BuildUpdateSettings({".", PELLOX_UPDATE_MODULE_DIR})); }
