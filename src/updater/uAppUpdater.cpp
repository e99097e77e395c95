#include "uAppUpdater.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "osFolders.h"
#include "osModules.h"
#include "osShell.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uUpdateLeftovers.h"
#include "uUpdatePackage.h"
#include "uUpdateSystem.h"
#include "uUtils.h"

namespace {

// Where the installer's entry and the package go: a folder of our own, never
// a predictable path in the shared temporary folder.
std::string MakePackageDir() {
  const std::string dir = osMakePrivateDir(GetTempDir() + "/" + UPDATE_DIR_PREFIX);
  if (dir.empty()) throw EOSError("Cannot create a folder in \"" + GetTempDir() + "\". " + osErrorText(errno));
  return dir;
}

void DownloadPackage(const std::string& AUrl, const std::string& APath, const TUpdateSettings& ASettings,
                     const TDownloadProgress& AProgress) {
  std::ofstream file(APath, std::ios::binary | std::ios::trunc);
  if (!file) throw EFileError("Cannot create file \"" + APath + "\". " + osErrorText(errno));
  DownloadToStream(AUrl, file, 0,
                   {ASettings.m_nPackageLimit, ASettings.m_nPackageSeconds, ASettings.m_sCaFile, AProgress});
  file.close();
  if (!file) throw EFileError("Cannot write file \"" + APath + "\".");
}

void WriteInstaller(const std::string& APath, const std::string& ABytes) {
  std::ofstream file(APath, std::ios::binary | std::ios::trunc);
  file.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  file.close();
  if (!file) throw EFileError("Cannot write file \"" + OutsideText(APath) + "\".");
}

// The checked installer in ADir; empty when the package holds none.
std::string FetchInstaller(const std::string& ADir, const std::string& AUrl, uint32_t AVersion,
                           const TUpdateSettings& ASettings, const TDownloadProgress& AProgress) {
  const std::string package = ADir + "/" + FormatStr("Pellox_%s.zip", VersionText(AVersion));
  DownloadPackage(AUrl, package, ASettings, AProgress);
  // The installer is written only once its bytes are proven to be the maker's.
  const std::optional<TPackageInstaller> installer =
      ReadPackageInstaller(package, ASettings.m_sInstallerExt, ASettings.m_nPackageLimit);
  if (!installer) return {};
  VerifyInstaller(*installer, ASettings.m_sPublicKey);
  const std::string path = ADir + "/" + installer->m_sFileName;
  WriteInstaller(path, installer->m_sBytes);
  return path;
}

}  // namespace

bool CheckUpdate(TAppUpdateInfo& VInfo, const TUpdateSettings& ASettings, const TDownloadProgress& AProgress) {
  VInfo.m_nVersion = GetFileVersion(OsProgramFile());
  if (ASettings.m_sManifestUrl.empty()) throw Exception(LoadResString(rsUpdateNoAddress));
  std::ostringstream manifest;
  DownloadToStream(ASettings.m_sManifestUrl, manifest, 0,
                   {UPDATE_MANIFEST_LIMIT, ASettings.m_nManifestSeconds, ASettings.m_sCaFile, AProgress});
  return ReadUpdateManifest(manifest.str(), VInfo);
}

bool InstallUpdate(const std::string& AUrl, uint32_t AVersion, const TUpdateSettings& ASettings,
                   const TDownloadProgress& AProgress) {
  PELLOX_ASSERT(!ASettings.m_sPublicKey.empty());
  RequireHttpsUrl(AUrl);
  const std::string dir = MakePackageDir();
  // A failed attempt, and one that found no installer, leave nothing behind.
  std::string path;
  try {
    path = FetchInstaller(dir, AUrl, AVersion, ASettings, AProgress);
  } catch (...) {
    RemoveUpdateDir(dir);
    throw;
  }
  if (path.empty()) {
    RemoveUpdateDir(dir);
    return false;
  }
  // The installer may still read the folder, and one that the desktop cannot
  // take is there for the user to install by hand: a later start removes it.
  MarkUpdateDirStarted(dir);
  StartInstaller(path, ASettings);
  return true;
}

void OpenUpdatePage(const std::string& AUrl, const TUpdateSettings& ASettings) {
  // A link from the manifest never names a local program.
  RequireHttpsUrl(AUrl);
  ASettings.m_oShellOpen(AUrl, "", 0);
}
