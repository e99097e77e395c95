// Downloads of the update check: libcurl on OpenSSL, one GET at a time, and
// redirects under our control.

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "uAppConst.h"
#include "uAppUpdater.h"
#include "uErrors.h"
#include "uUtils.h"
#include "uUtilsUrl.h"

namespace {

constexpr long CONNECT_TIMEOUT_S = 15;
constexpr long STALL_TIME_S = 30;  // slower than 1 byte a second for this long ends a download
constexpr long TICK_MS = 50;       // how often the progress function runs

using TClock = std::chrono::steady_clock;

bool IsSuccess(long AStatus) { return AStatus >= 200 && AStatus <= 299; }

// An address that curl resolved; ALocation relative to ABase, or absolute.
std::string ResolveUrl(const std::string& ABase, const std::string& ALocation) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  char* text = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, ABase.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, ALocation.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
    return {};
  std::string resolved = text;
  curl_free(text);
  return resolved;
}

// One GET of one address.
class TTransfer {
public:
  TTransfer(const std::string& AUrl, uint16_t APort, const TDownloadOptions& AOptions, TClock::time_point ADeadline,
            std::ostream& AStream)
      : m_sUrl(AUrl),
        m_oOptions(AOptions),
        m_tDeadline(ADeadline),
        m_oStream(AStream),
        m_pEasy(curl_easy_init(), &curl_easy_cleanup) {
    if (!m_pEasy) Fail(CURLE_OUT_OF_MEMORY);
    CURL* e = m_pEasy.get();
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_aError);
    curl_easy_setopt(e, CURLOPT_URL, m_sUrl.c_str());
    if (APort != 0) curl_easy_setopt(e, CURLOPT_PORT, static_cast<long>(APort));
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!m_oOptions.m_sCaFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, m_oOptions.m_sCaFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_S);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, STALL_TIME_S);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Pellox");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TTransfer::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  }

  // The answer's status once its body (of a success) is in the stream.
  long Run() {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), m_pEasy.get()) != CURLM_OK) Fail(CURLE_OUT_OF_MEMORY);
    // Taken out again before either handle goes, whatever ends the transfer.
    auto detach = [&](CURLM* AMulti) {
      curl_multi_remove_handle(AMulti, m_pEasy.get());
      curl_multi_cleanup(AMulti);
    };
    std::unique_ptr<CURLM, decltype(detach)> attached(multi.release(), detach);

    int running = 1;
    while (running > 0) {
      CURLMcode rc = curl_multi_perform(attached.get(), &running);
      if (rc == CURLM_OK && running > 0) {
        if (m_oOptions.m_oProgress && !m_oOptions.m_oProgress(m_nBody, Total())) throw EAbort();
        // A server that sends a byte now and then passes curl's speed limit for ever.
        if (TClock::now() >= m_tDeadline) Fail("not done within " + std::to_string(m_oOptions.m_nSeconds) + " s");
        rc = curl_multi_poll(attached.get(), nullptr, 0, TICK_MS, nullptr);
      }
      if (rc != CURLM_OK) Fail(curl_multi_strerror(rc));
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(attached.get(), &left))
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;

    switch (m_eStop) {
      case stTooLarge:
        throw Exception(FormatStr(LoadResString(rsDownloadTooLarge), OutsideText(m_sUrl), m_oOptions.m_nLimit >> 20));
      case stWriteFailed: throw EFileError("Cannot write the download of " + OutsideText(m_sUrl) + ".");
      case stNoSuccess: return Status();  // the body of a failed answer is of no use
      case stNone: break;
    }
    if (result != CURLE_OK) Fail(result);
    return Status();
  }

  // The Location header of the answer; empty when it has none.
  std::string Location() const {
    curl_header* header = nullptr;
    if (curl_easy_header(m_pEasy.get(), "Location", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return {};
    return header->value;
  }

private:
  enum TStop { stNone, stNoSuccess, stTooLarge, stWriteFailed };

  std::string m_sUrl;
  const TDownloadOptions& m_oOptions;
  TClock::time_point m_tDeadline;
  std::ostream& m_oStream;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_pEasy;
  char m_aError[CURL_ERROR_SIZE] = {};
  uint64_t m_nBody = 0;
  TStop m_eStop = stNone;

  long Status() const {
    long status = 0;
    curl_easy_getinfo(m_pEasy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  // The body's declared size; 0 while unknown or not a success.
  uint64_t Total() const {
    curl_off_t length = -1;
    if (!IsSuccess(Status()) ||
        curl_easy_getinfo(m_pEasy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
      return 0;
    return length > 0 ? static_cast<uint64_t>(length) : 0;
  }

  [[noreturn]] void Fail(const std::string& AText) const {
    throw Exception(FormatStr(LoadResString(rsDownloadFailed), OutsideText(m_sUrl), OutsideText(AText)));
  }
  [[noreturn]] void Fail(CURLcode ACode) const {
    Fail(m_aError[0] ? std::string(m_aError) : curl_easy_strerror(ACode));
  }

  // Returning less than was given ends the transfer.
  static size_t Write(char* AData, size_t ASize, size_t ACount, void* AThis) {
    TTransfer& t = *static_cast<TTransfer*>(AThis);
    const size_t n = ASize * ACount;
    if (!IsSuccess(t.Status())) {
      t.m_eStop = stNoSuccess;
      return CURL_WRITEFUNC_ERROR;
    }
    if (t.Total() > t.m_oOptions.m_nLimit || n > t.m_oOptions.m_nLimit - t.m_nBody) {
      t.m_eStop = stTooLarge;
      return CURL_WRITEFUNC_ERROR;
    }
    t.m_oStream.write(AData, static_cast<std::streamsize>(n));
    if (!t.m_oStream) {
      t.m_eStop = stWriteFailed;
      return CURL_WRITEFUNC_ERROR;
    }
    t.m_nBody += n;
    return n;
  }
};

}  // namespace

void RequireHttpsUrl(const std::string& AUrl) {
  std::string scheme;
  try {
    CrackUrl(AUrl, &scheme, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  } catch (const EOSError&) {
    scheme.clear();
  }
  if (LowerAscii(scheme) != "https") throw Exception(FormatStr(LoadResString(rsUpdateNotHttps), OutsideText(AUrl)));
}

void DownloadToStream(const std::string& AUrl, std::ostream& AStream, uint16_t APort,
                      const TDownloadOptions& AOptions) {
  std::string url = AUrl;
  const TClock::time_point deadline = TClock::now() + std::chrono::seconds(AOptions.m_nSeconds);
  for (int answer = 0;; ++answer) {
    RequireHttpsUrl(url);
    // APort belongs to AUrl; a redirect target has its own.
    TTransfer transfer(url, answer == 0 ? APort : 0, AOptions, deadline, AStream);
    const long status = transfer.Run();
    if (IsSuccess(status)) return;
    if (status == 302 && answer > 0) throw Exception(FormatStr(LoadResString(rsDownloadRedirects), OutsideText(AUrl)));
    const std::string target = status == 302 ? ResolveUrl(url, transfer.Location()) : std::string();
    if (target.empty()) throw Exception(FormatStr(LoadResString(rsDownloadStatus), OutsideText(url), status));
    url = target;
  }
}
