#pragma once
// What the update tests share: a local HTTPS server with a certificate
// authority made for the run (trusted only through the settings' CA file),
// update packages made in memory, an Ed25519 key that signs them, and a
// recorder in place of ShellOpen.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PackageMaker.h"
#include "TestSupport.h"
#include "uAppUpdater.h"

// The server of tests/updater/https_server.py with three ports: "good" (a
// certificate for localhost from the test CA), "otherhost" (one for
// other.example from the same CA) and "untrusted" (one for localhost from a
// CA that nothing trusts). One per test program; it ends with the program.
class THttpsServer {
public:
  static THttpsServer& Get();
  ~THttpsServer();

  // "https://localhost:<port>" + APath.
  std::string Url(const std::string& APath, const std::string& AListener = "good") const;
  const std::string& CaFile() const { return m_sCaFile; }
  // A file that the server gives as /files/AName (and /stall/AName).
  void Put(const std::string& AName, const std::string& ABytes) const;
  // The paths asked for since the last call.
  std::vector<std::string> TakeRequests() const;

private:
  THttpsServer();
  TTempDir m_oDir{"pellox-https-"};
  std::string m_sCaFile;
  std::map<std::string, int> m_aPorts;
  pid_t m_nPid = -1;
  int m_nStdin = -1;
};

// A ZIP archive with these entries, in this order, deflated.
std::string MakeZip(const std::vector<TZipEntry>& AEntries);

// Changes the uncompressed size that the archive declares for its first entry
// (in its local header and in the central directory).
void SetDeclaredSize(std::string& VZip, uint32_t ASize);

struct TShellCall {
  std::string m_sPath;
  std::string m_sParams;
  std::string m_sBytes;  // the file's bytes at the call; empty for a link
};

// Stands in for ShellOpen: records each call.
class TShellRecorder {
public:
  std::vector<TShellCall> m_aCalls;
  TUpdateSettings Settings(const TSigningKey* AKey, const std::string& AManifestUrl);
};

// A manifest that lists one version of Pellox with its package address.
std::string OneVersionManifest(const std::string& AVersion, const std::string& ALink);

// The entries of a folder, recursively, as paths relative to it.
std::vector<std::string> FilesUnder(const std::string& ADir);
