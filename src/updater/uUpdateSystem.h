#pragma once
// What the update check takes from the system: one GET with the system's
// HTTPS client and the start of a checked installer. The rules around them (redirects, limits, deadlines, the package and
// its signature) are the updater's own and the same everywhere; each system's
// folder (linux/, windows/) implements this.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "uAppUpdater.h"

using TUpdateClock = std::chrono::steady_clock;

inline constexpr uint32_t UPDATE_CONNECT_SECONDS = 15;
inline constexpr uint32_t UPDATE_STALL_SECONDS = 30;  // no byte for this long ends a download
inline constexpr uint32_t UPDATE_TICK_MS = 50;        // how often a client reports that it waits

// The rules of one GET, which the system's client reports to as the answer
// comes in: the body's size limit, the deadline, the progress function, the
// messages. Not thread-safe: the client calls it on the caller's thread.
class TFetchSink {
public:
  TFetchSink(const std::string& AUrl, const TDownloadOptions& AOptions, TUpdateClock::time_point ADeadline,
             std::ostream& AStream);

  const std::string& Url() const { return m_sUrl; }
  const TDownloadOptions& Options() const { return m_oOptions; }
  // The answer's status and its declared length (0: none), before its body.
  void Headers(long AStatus, uint64_t ALength);
  // The next piece of the body; false ends the transfer, which Finish then explains.
  bool Body(const char* AData, size_t ASize);
  // While the client waits, about every UPDATE_TICK_MS: raises EAbort when the
  // progress function cancels, the download error past the deadline.
  void Tick();
  // Once the client is done: raises what ended the body early (too large, not
  // written); else the client's failure, when AClientError is not empty.
  void Finish(const std::string& AClientError) const;
  // The download error of this address with the client's text.
  [[noreturn]] void Fail(const std::string& AText) const;

private:
  enum TStop { stNone, stNoSuccess, stTooLarge, stWriteFailed };

  std::string m_sUrl;
  const TDownloadOptions& m_oOptions;
  TUpdateClock::time_point m_tDeadline;
  std::ostream& m_oStream;
  long m_nStatus = 0;
  uint64_t m_nTotal = 0;  // the declared length of a success
  uint64_t m_nBody = 0;
  TStop m_eStop = stNone;
};

bool IsHttpSuccess(long AStatus);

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
