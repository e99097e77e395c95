#include "uUpdateFetch.h"

#include <ostream>
#include <string>

#include "uAppConst.h"
#include "uErrors.h"
#include "uUtils.h"

bool IsHttpSuccess(long AStatus) { return AStatus >= 200 && AStatus <= 299; }

TFetchSink::TFetchSink(const std::string& AUrl, const TDownloadOptions& AOptions, TUpdateClock::time_point ADeadline,
                       std::ostream& AStream)
    : m_sUrl(AUrl), m_oOptions(AOptions), m_tDeadline(ADeadline), m_oStream(AStream) {}

void TFetchSink::Headers(long AStatus, uint64_t ALength) {
  m_nStatus = AStatus;
  m_nTotal = IsHttpSuccess(AStatus) ? ALength : 0;
}

bool TFetchSink::Body(const char* AData, size_t ASize) {
  if (!IsHttpSuccess(m_nStatus)) {
    m_eStop = stNoSuccess;  // the body of a failed answer is of no use
    return false;
  }
  if (m_nTotal > m_oOptions.m_nLimit || ASize > m_oOptions.m_nLimit - m_nBody) {
    m_eStop = stTooLarge;
    return false;
  }
  m_oStream.write(AData, static_cast<std::streamsize>(ASize));
  if (!m_oStream) {
    m_eStop = stWriteFailed;
    return false;
  }
  m_nBody += ASize;
  return true;
}

void TFetchSink::Tick() {
  if (m_oOptions.m_oProgress && !m_oOptions.m_oProgress(m_nBody, m_nTotal)) throw EAbort();
  // A server that sends a byte now and then passes the client's stall limit for ever.
  if (TUpdateClock::now() >= m_tDeadline) Fail("not done within " + std::to_string(m_oOptions.m_nSeconds) + " s");
}

void TFetchSink::Finish(const std::string& AClientError) const {
  switch (m_eStop) {
    case stTooLarge:
      throw Exception(FormatStr(LoadResString(rsDownloadTooLarge), OutsideText(m_sUrl), m_oOptions.m_nLimit >> 20));
    case stWriteFailed: throw EFileError("Cannot write the download of " + OutsideText(m_sUrl) + ".");
    case stNoSuccess: return;  // the caller reports the status
    case stNone: break;
  }
  if (!AClientError.empty()) Fail(AClientError);
}

void TFetchSink::Fail(const std::string& AText) const {
  throw Exception(FormatStr(LoadResString(rsDownloadFailed), OutsideText(m_sUrl), OutsideText(AText)));
}
