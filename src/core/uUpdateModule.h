#pragma once
// The boundary of the update check. The check and the install live in the
// update module (pellox-updater.so, the updater built as a module with
// libcurl, OpenSSL and libzip), which the window and pellox-cli load on the
// first call here: every start without a check never pays for the network
// stack.
//
// Errors: the calls raise what the updater raises (Exception with a message,
// EAbort for a cancel), and "Unable to check for updates" with the reason when
// the module is missing, cannot be loaded or belongs to another version of the
// program. Nothing is loaded or said before the first call.
//
// Threads: call from one thread. A loaded module stays loaded until the
// process ends; one that failed is tried again on the next call.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TAppUpdateInfo {
  uint32_t m_nVersion = 0;  // packed version
  std::string m_sFileUrl;   // the package's address
};

// Gets the bytes received so far and the total (0 while unknown); false cancels.
using TDownloadProgress = std::function<bool(uint64_t ADone, uint64_t ATotal)>;

inline constexpr uint64_t UPDATE_MANIFEST_LIMIT = uint64_t(1) << 20;
// The program's package is about 1.5 MB; a hostile server may send this much
// at most, and the installer's check holds it in memory.
inline constexpr uint64_t UPDATE_PACKAGE_LIMIT = uint64_t(64) << 20;  // also bounds the installer
inline constexpr uint32_t UPDATE_MANIFEST_SECONDS = 60;
inline constexpr uint32_t UPDATE_PACKAGE_SECONDS = 15 * 60;  // the limit at about 75 KB a second

// Where updates come from and how they are checked.
struct TUpdateSettings {
  std::string m_sManifestUrl;   // empty: this build has no update check
  std::string m_sPublicKey;     // 64 hex digits of the Ed25519 key; empty: no installer is ever started
  std::string m_sInstallerExt;  // the installer entry's extension with its dot, in any letter case
  std::string m_sCaFile;        // empty: the system's trusted roots; only tests name one of their own
  // Hands the installer, or the package address without a key, to the desktop.
  std::function<void(const std::string& APath, const std::string& AParams, uintptr_t AParent)> m_oShellOpen;
  uint64_t m_nPackageLimit = UPDATE_PACKAGE_LIMIT;        // the package's and the installer's size in bytes
  uint32_t m_nManifestSeconds = UPDATE_MANIFEST_SECONDS;  // the manifest's download deadline
  uint32_t m_nPackageSeconds = UPDATE_PACKAGE_SECONDS;    // the package's
  std::string m_sModulePath;                              // the update module's file
};

// The build's settings (PELLOX_UPDATE_MANIFEST_URL, PELLOX_UPDATE_PUBLIC_KEY,
// PELLOX_UPDATE_INSTALLER_EXT) with ShellOpen. The module (pellox-updater
// with the system's suffix for libraries) is looked for in AFolders in turn,
// each relative to the running program's folder; when none holds it, the path
// in the last one is kept, for the message.
TUpdateSettings BuildUpdateSettings(const std::vector<std::string>& AFolders);

// CheckUpdate, InstallUpdate and OpenUpdatePage of the updater (uAppUpdater.h),
// run in the module of ASettings.m_sModulePath.
bool ModuleCheckUpdate(TAppUpdateInfo& VInfo, const TUpdateSettings& ASettings,
                       const TDownloadProgress& AProgress = {});
bool ModuleInstallUpdate(const std::string& AUrl, uint32_t AVersion, const TUpdateSettings& ASettings,
                         const TDownloadProgress& AProgress = {});
void ModuleOpenUpdatePage(const std::string& AUrl, const TUpdateSettings& ASettings);

// What the module and the loader share. A failure inside the module comes
// back as an outcome with its message; the loader raises it again.
enum TUpdateOutcome : int { uo_No, uo_Yes, uo_Aborted, uo_Failed, uo_Assertion, uo_NoMemory };

struct TUpdateAnswer {
  TUpdateOutcome m_nOutcome = uo_No;
  std::string m_sMessage;
};

// Raised whenever this table or a type it passes changes shape.
inline constexpr uint32_t UPDATE_MODULE_ABI = 1;

struct TUpdateModuleTable {
  uint32_t m_nAbi;  // UPDATE_MODULE_ABI of the module's build; read before anything else
  // The texts of the program's loaded language, for the module's messages.
  void (*SetTextLookup)(std::string (*ALookup)(int AId));
  TUpdateAnswer (*CheckUpdate)(TAppUpdateInfo& VInfo, const TUpdateSettings& ASettings,
                               const TDownloadProgress& AProgress);
  TUpdateAnswer (*InstallUpdate)(const std::string& AUrl, uint32_t AVersion, const TUpdateSettings& ASettings,
                                 const TDownloadProgress& AProgress);
  TUpdateAnswer (*OpenUpdatePage)(const std::string& AUrl, const TUpdateSettings& ASettings);
};

// The module's one exported function, extern "C" under this name.
inline constexpr const char* UPDATE_MODULE_ENTRY = "PelloxUpdateModule";
using TUpdateModuleEntry = const TUpdateModuleTable* (*)();
