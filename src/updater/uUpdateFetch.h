#pragma once
// The rules of one download's GET, which the system's client reports to
// (uUpdateSystem.h): the body's size limit, the deadline, the progress
// function and the messages.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "uUpdateModule.h"  // the progress function and the limits

struct TDownloadOptions {
  uint64_t m_nLimit = UPDATE_MANIFEST_LIMIT;      // a larger body raises
  uint32_t m_nSeconds = UPDATE_MANIFEST_SECONDS;  // a download not done by then raises
  std::string m_sCaFile;                          // as in TUpdateSettings
  TDownloadProgress m_oProgress;                  // may be empty
};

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
