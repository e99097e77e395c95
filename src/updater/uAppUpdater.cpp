#include "uAppUpdater.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "osFolders.h"
#include "osShell.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uUpdatePackage.h"
#include "uUtils.h"

namespace {

// Where the installer's entry and the package go: a folder of our own, never
// a predictable path in the shared temporary folder.
std::string MakePackageDir() {
  const std::string dir = osMakePrivateDir(GetTempDir() + "/Pellox-update-");
  if (dir.empty()) throw EOSError("Cannot create a folder in \"" + GetTempDir() + "\". " + osErrorText(errno));
  return dir;
}

// The package in ADir; a download that fails leaves neither file nor folder.
void DownloadPackage(const std::string& AUrl, const std::string& ADir, const std::string& APath,
                     const TUpdateSettings& ASettings, const TDownloadProgress& AProgress) {
  std::ofstream file(APath, std::ios::binary | std::ios::trunc);
  try {
    if (!file) throw EFileError("Cannot create file \"" + APath + "\". " + osErrorText(errno));
    DownloadToStream(AUrl, file, 0, {UPDATE_PACKAGE_LIMIT, ASettings.m_sCaFile, AProgress});
    file.close();
    if (!file) throw EFileError("Cannot write file \"" + APath + "\".");
  } catch (...) {
    file.close();
    std::remove(APath.c_str());
    ::rmdir(ADir.c_str());
    throw;
  }
}

void WriteInstaller(const std::string& APath, const std::string& ABytes) {
  std::ofstream file(APath, std::ios::binary | std::ios::trunc);
  file.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  file.close();
  if (!file) {
    std::remove(APath.c_str());
    throw EFileError("Cannot write file \"" + APath + "\".");
  }
}

}  // namespace

TUpdateSettings BuildUpdateSettings() {
  TUpdateSettings s;
  s.m_sManifestUrl = PELLOX_UPDATE_MANIFEST_URL;
  s.m_sPublicKey = PELLOX_UPDATE_PUBLIC_KEY;
  s.m_sInstallerExt = PELLOX_UPDATE_INSTALLER_EXT;
  s.m_oShellOpen = &ShellOpen;
  return s;
}

bool CheckUpdate(TAppUpdateInfo& VInfo, const TUpdateSettings& ASettings, const TDownloadProgress& AProgress) {
  VInfo.m_nVersion = GetFileVersion("/proc/self/exe");
  if (ASettings.m_sManifestUrl.empty()) throw Exception(LoadResString(rsUpdateNoAddress));
  std::ostringstream manifest;
  DownloadToStream(ASettings.m_sManifestUrl, manifest, 0, {UPDATE_MANIFEST_LIMIT, ASettings.m_sCaFile, AProgress});
  return ReadUpdateManifest(manifest.str(), VInfo);
}

bool InstallUpdate(const std::string& AUrl, uint32_t AVersion, const TUpdateSettings& ASettings,
                   const TDownloadProgress& AProgress) {
  PELLOX_ASSERT(!ASettings.m_sPublicKey.empty());
  RequireHttpsUrl(AUrl);
  const std::string dir = MakePackageDir();
  const std::string package = dir + "/" + FormatStr("Pellox_%s.zip", VersionText(AVersion));
  DownloadPackage(AUrl, dir, package, ASettings, AProgress);

  // The package stays for a look at what came; the installer is written only
  // once its bytes are proven to be the maker's.
  const std::optional<TPackageInstaller> installer =
      ReadPackageInstaller(package, ASettings.m_sInstallerExt, UPDATE_PACKAGE_LIMIT);
  if (!installer) return false;
  VerifyInstaller(*installer, ASettings.m_sPublicKey);
  const std::string path = dir + "/" + installer->m_sFileName;
  WriteInstaller(path, installer->m_sBytes);
  // The desktop's package installer takes it; the Windows switches
  // "/SP- /SILENT" mean nothing to it.
  ASettings.m_oShellOpen(path, "", 0);
  return true;
}

void OpenUpdatePage(const std::string& AUrl, const TUpdateSettings& ASettings) {
  // A link from the manifest never names a local program.
  RequireHttpsUrl(AUrl);
  ASettings.m_oShellOpen(AUrl, "", 0);
}
