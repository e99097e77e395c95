// Downloads of the update check: https only, and the redirect under our
// control, around the system's client.

#include <string>

#include "uAppConst.h"
#include "uAppUpdater.h"
#include "uErrors.h"
#include "uUpdateSystem.h"
#include "uUtils.h"
#include "uUtilsUrl.h"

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
  const TUpdateClock::time_point deadline = TUpdateClock::now() + std::chrono::seconds(AOptions.m_nSeconds);
  for (int answer = 0;; ++answer) {
    RequireHttpsUrl(url);
    TFetchSink sink(url, AOptions, deadline, AStream);
    // APort belongs to AUrl; a redirect target has its own.
    const TFetchAnswer got = FetchOnce(sink, answer == 0 ? APort : 0);
    if (IsHttpSuccess(got.m_nStatus)) return;
    if (got.m_nStatus == 302 && answer > 0)
      throw Exception(FormatStr(LoadResString(rsDownloadRedirects), OutsideText(AUrl)));
    const std::string target = got.m_nStatus == 302 ? ResolveUrl(url, got.m_sLocation) : std::string();
    if (target.empty()) throw Exception(FormatStr(LoadResString(rsDownloadStatus), OutsideText(url), got.m_nStatus));
    url = target;
  }
}
