#include "uUpdateModule.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>

#include "osModules.h"
#include "osShell.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uPaths.h"
#include "uUtils.h"

namespace {

// The module's file name, in the program's private folder.
constexpr const char* UPDATE_MODULE_NAME = PELLOX_UPDATE_MODULE_NAME;

[[noreturn]] void Unable(int AId, const std::vector<TFmtArg>& AArgs) {
  throw Exception(FormatStrV(LoadResString(AId), AArgs));
}

// The module's table, its version checked before any of its code runs.
const TUpdateModuleTable& Open(const std::string& APath) {
  static std::map<std::string, const TUpdateModuleTable*> s_aLoaded;
  if (auto found = s_aLoaded.find(APath); found != s_aLoaded.end()) return *found->second;
  std::error_code ec;
  if (APath.empty() || !std::filesystem::exists(PathFromUtf8(APath), ec)) Unable(rsUpdateModuleMissing, {APath});
  if (!std::ifstream(PathFromUtf8(APath))) Unable(rsUpdateModuleUnreadable, {APath, osErrorText(errno)});
  const uint32_t version = GetFileVersion(APath), own = GetFileVersion(OsProgramFile());
  // Every module of ours carries the version; a file without one is something else.
  if (version == 0) Unable(rsUpdateModuleUnreadable, {APath, LoadResString(rsUpdateModuleForeign)});
  if (version != own) Unable(rsUpdateModuleVersion, {APath, VersionText(version), VersionText(own)});
  std::string error;
  const uintptr_t lib = OsLoadLibrary(APath, error);
  if (!lib) Unable(rsUpdateModuleUnreadable, {APath, error});
  auto entry = reinterpret_cast<TUpdateModuleEntry>(OsLibrarySymbol(lib, UPDATE_MODULE_ENTRY));
  const TUpdateModuleTable* table = entry ? entry() : nullptr;
  // Of the right version, yet without our entry or with a table of another
  // shape: a file of another build, not of another version.
  if (!table || table->m_nAbi != UPDATE_MODULE_ABI) {
    const std::string reason = table ? FormatStr(LoadResString(rsUpdateModuleAbi), table->m_nAbi, UPDATE_MODULE_ABI)
                                     : LoadResString(rsUpdateModuleForeign);
    OsFreeLibrary(lib);
    Unable(rsUpdateModuleUnreadable, {APath, reason});
  }
  table->SetTextLookup(&LoadResString);
  s_aLoaded.emplace(APath, table);
  return *table;
}

bool Raise(const TUpdateAnswer& AAnswer) {
  switch (AAnswer.m_nOutcome) {
    case uo_No: return false;
    case uo_Yes: return true;
    case uo_Aborted: throw EAbort();
    case uo_Assertion: throw EAssertionFailed(AAnswer.m_sMessage);
    case uo_NoMemory: throw std::bad_alloc();
    case uo_Failed: break;
  }
  throw Exception(AAnswer.m_sMessage);
}

}  // namespace

TUpdateSettings BuildUpdateSettings(const std::vector<std::string>& AFolders) {
  TUpdateSettings s;
  s.m_sManifestUrl = PELLOX_UPDATE_MANIFEST_URL;
  s.m_sPublicKey = PELLOX_UPDATE_PUBLIC_KEY;
  s.m_sInstallerExt = PELLOX_UPDATE_INSTALLER_EXT;
  s.m_oShellOpen = &ShellOpen;
  std::error_code ec;
  const std::filesystem::path exeDir = PathFromUtf8(OsProgramDir());
  for (const std::string& folder : AFolders) {
    const std::filesystem::path module = (exeDir / PathFromUtf8(folder) / UPDATE_MODULE_NAME).lexically_normal();
    s.m_sModulePath = Utf8FromPath(module);
    if (std::filesystem::exists(module, ec)) break;
  }
  return s;
}

bool ModuleCheckUpdate(TAppUpdateInfo& VInfo, const TUpdateSettings& ASettings, const TDownloadProgress& AProgress) {
  return Raise(Open(ASettings.m_sModulePath).CheckUpdate(VInfo, ASettings, AProgress));
}

bool ModuleInstallUpdate(const std::string& AUrl, uint32_t AVersion, const TUpdateSettings& ASettings,
                         const TDownloadProgress& AProgress) {
  return Raise(Open(ASettings.m_sModulePath).InstallUpdate(AUrl, AVersion, ASettings, AProgress));
}

void ModuleOpenUpdatePage(const std::string& AUrl, const TUpdateSettings& ASettings) {
  Raise(Open(ASettings.m_sModulePath).OpenUpdatePage(AUrl, ASettings));
}
