#pragma once
// The update check: the manifest of the published versions, the download of a
// newer version's package and the start of its installer. Built into the update
// module; the program reaches it through uUpdateModule.h.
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

#include "uUpdateFetch.h"   // the options of a download
#include "uUpdateModule.h"  // the types and limits that cross the module's edge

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
