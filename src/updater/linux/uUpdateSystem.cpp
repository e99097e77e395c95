// The update check on Linux: libcurl on OpenSSL for the downloads, the
// desktop's package installer for the installer.

#include "uUpdateSystem.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "uErrors.h"

namespace {

// One GET of one address, curl's multi interface polled so that the sink
// gets its ticks.
class TTransfer {
public:
  TTransfer(TFetchSink& ASink, uint16_t APort) : m_oSink(ASink), m_pEasy(curl_easy_init(), &curl_easy_cleanup) {
    if (!m_pEasy) m_oSink.Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    CURL* e = m_pEasy.get();
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_aError);
    curl_easy_setopt(e, CURLOPT_URL, m_oSink.Url().c_str());
    if (APort != 0) curl_easy_setopt(e, CURLOPT_PORT, static_cast<long>(APort));
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const std::string& caFile = m_oSink.Options().m_sCaFile;
    if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(UPDATE_CONNECT_SECONDS));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(UPDATE_STALL_SECONDS));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Pellox");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TTransfer::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  }

  TFetchAnswer Run() {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), m_pEasy.get()) != CURLM_OK)
      m_oSink.Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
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
        m_oSink.Tick();
        rc = curl_multi_poll(attached.get(), nullptr, 0, UPDATE_TICK_MS, nullptr);
      }
      if (rc != CURLM_OK) m_oSink.Fail(curl_multi_strerror(rc));
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(attached.get(), &left))
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    m_oSink.Finish(result == CURLE_OK ? std::string()
                   : m_aError[0]      ? std::string(m_aError)
                                      : std::string(curl_easy_strerror(result)));
    return {Status(), Location()};
  }

private:
  TFetchSink& m_oSink;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_pEasy;
  char m_aError[CURL_ERROR_SIZE] = {};
  bool m_fHeaders = false;

  long Status() const {
    long status = 0;
    curl_easy_getinfo(m_pEasy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  std::string Location() const {
    curl_header* header = nullptr;
    if (curl_easy_header(m_pEasy.get(), "Location", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return {};
    return header->value;
  }

  uint64_t DeclaredLength() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_pEasy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return 0;
    return length > 0 ? static_cast<uint64_t>(length) : 0;
  }

  // Returning less than was given ends the transfer.
  static size_t Write(char* AData, size_t ASize, size_t ACount, void* AThis) {
    TTransfer& t = *static_cast<TTransfer*>(AThis);
    if (!t.m_fHeaders) {
      t.m_fHeaders = true;
      t.m_oSink.Headers(t.Status(), t.DeclaredLength());
    }
    const size_t n = ASize * ACount;
    return t.m_oSink.Body(AData, n) ? n : CURL_WRITEFUNC_ERROR;
  }
};

}  // namespace

TFetchAnswer FetchOnce(TFetchSink& ASink, uint16_t APort) { return TTransfer(ASink, APort).Run(); }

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

void StartInstaller(const std::string& APath, const TUpdateSettings& ASettings) {
  // The desktop's package installer takes it; the Windows switches
  // "/SP- /SILENT" mean nothing to it.
  ASettings.m_oShellOpen(APath, "", 0);
}
