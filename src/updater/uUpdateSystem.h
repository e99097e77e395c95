#pragma once
// What the update check takes from the system: one GET with the system's
// HTTPS client and the start of a checked installer. The rules around them
// (redirects, limits, deadlines, the package and its signature) are the
// updater's own and the same everywhere; each system's folder (linux/,
// windows/) implements this.

#include <cstdint>
#include <string>

#include "uUpdateFetch.h"
#include "uUpdateModule.h"

struct TFetchAnswer {
  long m_nStatus = 0;
  std::string m_sLocation;  // the Location header; empty when there is none
};

// One GET of ASink.Url() with the system's client over TLS, its server's
// chain checked against the system's trusted roots (or the options' CA file)
// and its name against the address; no redirect followed. APort 0 takes the
// address's own. The body of a success goes to ASink; a network or TLS
// failure raises through ASink.Fail.
TFetchAnswer FetchOnce(TFetchSink& ASink, uint16_t APort);

// ALocation resolved against ABase; empty when it makes no address.
std::string ResolveUrl(const std::string& ABase, const std::string& ALocation);

// Starts the checked installer APath the system's way, through ASettings' shell.
void StartInstaller(const std::string& APath, const TUpdateSettings& ASettings);
