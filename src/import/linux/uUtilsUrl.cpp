#include "uUtilsUrl.h"

#include <curl/curl.h>

#include <cstdlib>

#include "uErrors.h"

namespace {

class TCurlUrl {
public:
  TCurlUrl() : m_pUrl(curl_url()) {
    if (!m_pUrl) throw EOSError(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  }
  ~TCurlUrl() { curl_url_cleanup(m_pUrl); }
  TCurlUrl(const TCurlUrl&) = delete;
  TCurlUrl& operator=(const TCurlUrl&) = delete;

  void Parse(const std::string& AUrl) {
    // Schemes that curl does not speak are split all the same.
    Check(curl_url_set(m_pUrl, CURLUPART_URL, AUrl.c_str(), CURLU_NON_SUPPORT_SCHEME));
  }

  // The decoded part; empty when the URL has none.
  std::string Part(CURLUPart APart, unsigned AFlags = CURLU_URLDECODE) {
    char* text = nullptr;
    CURLUcode rc = curl_url_get(m_pUrl, APart, &text, AFlags);
    if (IsMissingPart(rc)) return {};
    Check(rc);
    std::string s = text ? text : "";
    curl_free(text);
    return s;
  }

private:
  CURLU* m_pUrl;

  static bool IsMissingPart(CURLUcode ARc) {
    return ARc == CURLUE_NO_SCHEME || ARc == CURLUE_NO_USER || ARc == CURLUE_NO_PASSWORD || ARc == CURLUE_NO_HOST ||
           ARc == CURLUE_NO_PORT || ARc == CURLUE_NO_QUERY || ARc == CURLUE_NO_FRAGMENT;
  }

  static void Check(CURLUcode ARc) {
    if (ARc != CURLUE_OK) throw EOSError(curl_url_strerror(ARc));
  }
};

}  // namespace

void CrackUrl(const std::string& AUrl, std::string* VScheme, std::string* VHost, std::string* VUser,
              std::string* VPassword, std::string* VPath, std::string* VExtraInfo, uint16_t* VPort) {
  TCurlUrl url;
  url.Parse(AUrl);
  if (VScheme) *VScheme = url.Part(CURLUPART_SCHEME, 0);
  if (VHost) *VHost = url.Part(CURLUPART_HOST);
  if (VUser) *VUser = url.Part(CURLUPART_USER);
  if (VPassword) *VPassword = url.Part(CURLUPART_PASSWORD);
  if (VPath) {
    *VPath = url.Part(CURLUPART_PATH);
    if (VPath->empty()) *VPath = "/";
  }
  if (VExtraInfo) {
    // The query and the fragment with their marks, as one text.
    std::string query = url.Part(CURLUPART_QUERY), fragment = url.Part(CURLUPART_FRAGMENT);
    *VExtraInfo = (query.empty() ? "" : "?" + query) + (fragment.empty() ? "" : "#" + fragment);
  }
  if (VPort) {
    const std::string port = url.Part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    *VPort = port.empty() ? 0 : static_cast<uint16_t>(std::strtoul(port.c_str(), nullptr, 10));
  }
}
