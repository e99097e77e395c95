#pragma once
// The update check: the manifest of the published versions, the download of a
// newer version's package and the start of its installer.
//
// Errors: every failure raises Exception with a message for the user (the
// address and the server's status or curl's own text for a download); a
// download that the progress function cancels raises EAbort, which carries no
// message. Nothing is started unless every check passed.
//
// Blocking: everything runs on the caller's thread and blocks it while a
// download runs: at most 15 s to connect, a download stops when less than
// one byte a second arrives for 30 s, and a whole download (its redirect
// included) has a deadline of the settings, 60 s for the manifest and 15
// minutes for a package by default. The progress function is called about
// twenty times a second meanwhile; that is where a window keeps itself
// painted and where the user cancels.
//
// Text from the server (addresses, names in a package) reaches messages
// through OutsideText: cut, and with its control characters escaped.
//
// Trust: only https addresses are fetched (manifest, package and redirect
// target), the server's chain is checked against the system's trusted roots
// and its name against the address. An installer starts only when the
// Ed25519 signature "<entry>.sig" beside it in the package matches the
// build's public key.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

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
};

// The build's settings (PELLOX_UPDATE_MANIFEST_URL, PELLOX_UPDATE_PUBLIC_KEY,
// PELLOX_UPDATE_INSTALLER_EXT) with ShellOpen.
TUpdateSettings BuildUpdateSettings();

struct TDownloadOptions {
  uint64_t m_nLimit = UPDATE_MANIFEST_LIMIT;      // a larger body raises
  uint32_t m_nSeconds = UPDATE_MANIFEST_SECONDS;  // a download not done by then raises
  std::string m_sCaFile;                          // as in TUpdateSettings
  TDownloadProgress m_oProgress;                  // may be empty
};

// Raises the update check's https error unless AUrl is an https address.
void RequireHttpsUrl(const std::string& AUrl);

// A GET of AUrl, whose body goes into AStream. APort 0 takes the address's own
// port. One answer 302 is followed to its Location (a relative one resolved
// against AUrl); any other status outside 2xx, a second redirect, a body above
// the limit, the deadline and any network or TLS failure raise Exception.
void DownloadToStream(const std::string& AUrl, std::ostream& AStream, uint16_t APort,
                      const TDownloadOptions& AOptions = {});

// Reads a manifest. VInfo.m_nVersion holds the running version on entry; true
// when a newer version with a package address was found, which VInfo then
// holds (the highest; the first among equal ones). Text that is no JSON gives
// false; a top level that is no object, and "items" or "versions" or an
// entry of them of the wrong type, raise the manifest's type error.
bool ReadUpdateManifest(std::string_view AJson, TAppUpdateInfo& VInfo);

// Reads the manifest of ASettings against the running program's version.
bool CheckUpdate(TAppUpdateInfo& VInfo, const TUpdateSettings& ASettings, const TDownloadProgress& AProgress = {});

// Downloads the package of AVersion into a new private folder in the
// temporary folder, extracts the first installer entry (its folders
// dropped), checks its signature and starts it. False when the package holds
// no installer. A failed download leaves no file behind; an installer whose
// signature is missing or wrong is removed again. Needs a public key.
bool InstallUpdate(const std::string& AUrl, uint32_t AVersion, const TUpdateSettings& ASettings,
                   const TDownloadProgress& AProgress = {});

// Opens the package address in the user's browser: what a build without a
// public key offers instead of installing.
void OpenUpdatePage(const std::string& AUrl, const TUpdateSettings& ASettings);
