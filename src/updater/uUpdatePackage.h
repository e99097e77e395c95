#pragma once
// The update package: its installer entry read with libzip, and the installer's
// Ed25519 signature checked with OpenSSL.

#include <cstdint>
#include <optional>
#include <string>

struct TPackageInstaller {
  std::string m_sEntry;                     // the entry's name in the archive
  std::string m_sFileName;                  // the name without its folders
  std::string m_sBytes;                     // the inflated installer
  std::optional<std::string> m_sSignature;  // the bytes of "<entry>.sig"; none when missing
};

// The first entry, in archive order, whose extension is AExt in any letter case.
// Entries whose names hold a ".." step, start at the root or a drive, or name
// a folder are passed over. Nothing when there is none; a damaged archive
// raises the archive error, an installer above ALimit the size error.
std::optional<TPackageInstaller> ReadPackageInstaller(const std::string& APackagePath, const std::string& AExt,
                                                      uint64_t ALimit);

// Raises unless the installer carries an Ed25519 signature of its bytes
// under APublicKey (64 hex digits).
void VerifyInstaller(const TPackageInstaller& AInstaller, const std::string& APublicKey);

// True when ASignature is an Ed25519 signature of ABytes under the 32 bytes of
// APublicKey.
bool VerifyEd25519(const std::string& ABytes, const std::string& ASignature, const std::string& APublicKey);
