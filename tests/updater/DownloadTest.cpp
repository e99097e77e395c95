// Downloads against the local HTTPS server: one 302 followed, everything
// else outside 2xx refused with the status, TLS verified, https only, sizes
// bounded, progress and cancel.

#include <gtest/gtest.h>

#include <sstream>

#include "UpdateFixture.h"
#include "uErrors.h"
#include "uUtilsUrl.h"

namespace {

std::string Escaped(const std::string& AText) {
  std::string out;
  for (unsigned char c : AText) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

class DownloadTest : public testing::Test {
protected:
  DownloadTest() {
    m_oServer.Put("data.bin", kBody);
    m_oServer.TakeRequests();
    m_oOptions.m_sCaFile = m_oServer.CaFile();
  }

  // The body, or the error's message as "error: ..." with what reached the
  // stream in m_sWritten.
  std::string Fetch(const std::string& AUrl, uint16_t APort = 0) {
    std::ostringstream body;
    try {
      DownloadToStream(AUrl, body, APort, m_oOptions);
      return body.str();
    } catch (const Exception& e) {
      m_sWritten = body.str();
      return std::string("error: ") + e.what();
    }
  }
  std::string Redirect(int ACode, const std::string& ATo) {
    return "/redirect/" + std::to_string(ACode) + "?to=" + Escaped(ATo);
  }

  static inline const std::string kBody = "the body\n" + std::string(100000, 'b');
  const THttpsServer& m_oServer = THttpsServer::Get();
  TDownloadOptions m_oOptions;
  std::string m_sWritten;
  TScopedEnv m_oNoProxy{"no_proxy", "*"};
};

TEST_F(DownloadTest, WritesTheBodyOfASuccess) {
  EXPECT_EQ(Fetch(m_oServer.Url("/files/data.bin")), kBody);
  EXPECT_EQ(m_oServer.TakeRequests(), std::vector<std::string>{"/files/data.bin"});
}

TEST_F(DownloadTest, APortGivenSeparatelyIsUsed) {
  const std::string url = m_oServer.Url("/files/data.bin");
  uint16_t port = 0;
  CrackUrl(url, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &port);
  EXPECT_EQ(Fetch("https://localhost/files/data.bin", port), kBody);
}

struct TRedirectCase {
  const char* m_sName;
  const char* m_sLocation;  // "@" stands for https://localhost:<good port>
};

class DownloadRedirectTest : public DownloadTest, public testing::WithParamInterface<TRedirectCase> {};

TEST_P(DownloadRedirectTest, OneFoundAnswerIsFollowed) {
  std::string location = GetParam().m_sLocation;
  if (location[0] == '@') location = m_oServer.Url(location.substr(1));
  const std::string first = Redirect(302, location);
  EXPECT_EQ(Fetch(m_oServer.Url(first)), kBody);
  EXPECT_EQ(m_oServer.TakeRequests(), (std::vector<std::string>{first, "/files/data.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Locations, DownloadRedirectTest,
                         testing::Values(TRedirectCase{"Absolute", "@/files/data.bin"},
                                         TRedirectCase{"RootRelative", "/files/data.bin"},
                                         TRedirectCase{"PathRelative", "../files/data.bin"}),
                         [](const testing::TestParamInfo<TRedirectCase>& AInfo) { return AInfo.param.m_sName; });

TEST_F(DownloadTest, ASecondRedirectIsRefused) {
  const std::string url = m_oServer.Url(Redirect(302, Redirect(302, "/files/data.bin")));
  EXPECT_EQ(Fetch(url), "error: Too many redirects for " + url + ".");
  EXPECT_EQ(m_oServer.TakeRequests().size(), 2u) << "the second target is never asked for";
}

TEST_F(DownloadTest, StatusesOutsideSuccessRaiseWithStatusAndAddress) {
  for (const std::string path : {"/status/404", "/status/500", "/files/missing.bin"}) {
    const std::string url = m_oServer.Url(path);
    const std::string code = path == "/files/missing.bin" ? "404" : path.substr(8);
    EXPECT_EQ(Fetch(url), "error: The server answered " + url + " with HTTP status " + code + ".");
    EXPECT_EQ(m_sWritten, "") << "the body of a failed answer is not taken";
  }
  // Only 302 is followed; a 302 without a Location is a failed answer too.
  for (const int code : {301, 303, 307}) {
    const std::string url = m_oServer.Url(Redirect(code, "/files/data.bin"));
    EXPECT_EQ(Fetch(url), "error: The server answered " + url + " with HTTP status " + std::to_string(code) + ".");
  }
  const std::string bare = m_oServer.Url("/redirect/302");
  EXPECT_EQ(Fetch(bare), "error: The server answered " + bare + " with HTTP status 302.");
}

TEST_F(DownloadTest, CertificatesAreVerified) {
  const std::string otherHost = m_oServer.Url("/files/data.bin", "otherhost");
  const std::string otherHostError = Fetch(otherHost);
  EXPECT_EQ(otherHostError.rfind("error: Download of " + otherHost + " failed: ", 0), 0u) << otherHostError;
  EXPECT_NE(otherHostError.find("localhost"), std::string::npos) << "curl names the host: " << otherHostError;

  const std::string stranger = m_oServer.Url("/files/data.bin", "untrusted");
  const std::string strangerError = Fetch(stranger);
  EXPECT_EQ(strangerError.rfind("error: Download of " + stranger + " failed: SSL certificate problem", 0), 0u)
      << strangerError;

  // The test CA is trusted only where the options name it.
  m_oOptions.m_sCaFile.clear();
  const std::string good = m_oServer.Url("/files/data.bin");
  EXPECT_EQ(Fetch(good).rfind("error: Download of " + good + " failed: SSL certificate problem", 0), 0u);
  EXPECT_TRUE(m_oServer.TakeRequests().empty());
}

TEST_F(DownloadTest, OnlyHttpsIsFetched) {
  const std::string plain = "http://localhost:1/files/data.bin";
  EXPECT_EQ(Fetch(plain), "error: Only https addresses are used for updates: " + plain);
  EXPECT_EQ(Fetch("ftp://localhost/x"), "error: Only https addresses are used for updates: ftp://localhost/x");
  EXPECT_EQ(Fetch("not a url"), "error: Only https addresses are used for updates: not a url");

  // The same for the target of a redirect: the plain address is never asked for.
  std::string target = m_oServer.Url("/files/data.bin");
  target.replace(0, 5, "http");
  const std::string url = m_oServer.Url(Redirect(302, target));
  EXPECT_EQ(Fetch(url), "error: Only https addresses are used for updates: " + target);
  EXPECT_EQ(m_oServer.TakeRequests().size(), 1u);
}

TEST_F(DownloadTest, ARefusedConnectionRaisesWithCurlsText) {
  const std::string url = "https://localhost:1/files/data.bin";
  const std::string error = Fetch(url);
  EXPECT_EQ(error.rfind("error: Download of " + url + " failed: ", 0), 0u) << error;
  EXPECT_NE(error.find("onnect"), std::string::npos) << error;
}

TEST_F(DownloadTest, ABodyAboveTheLimitIsRefused) {
  m_oOptions.m_nLimit = UPDATE_MANIFEST_LIMIT;
  EXPECT_EQ(Fetch(m_oServer.Url("/stream/1048576")).size(), 1048576u);
  const std::string url = m_oServer.Url("/stream/1048577");
  EXPECT_EQ(Fetch(url), "error: " + url + " is larger than 1 MiB.");

  // A declared size above the limit ends the download at once.
  m_oOptions.m_nLimit = UPDATE_PACKAGE_LIMIT;
  const std::string declared = m_oServer.Url("/declare/600000000");
  EXPECT_EQ(Fetch(declared), "error: " + declared + " is larger than 64 MiB.");
}

struct TDeadlineCase {
  const char* m_sName;
  const char* m_sPath;  // "@" before a path: reached through a redirect
};

class DownloadDeadlineTest : public DownloadTest, public testing::WithParamInterface<TDeadlineCase> {};

TEST_P(DownloadDeadlineTest, ASlowServerEndsAtTheDeadline) {
  m_oServer.Put("trickle.bin", std::string(10000, 't'));
  const std::string path = GetParam().m_sPath;
  const bool redirected = path[0] == '@';
  const std::string target = m_oServer.Url(redirected ? path.substr(1) : path);
  m_oOptions.m_nSeconds = 1;
  // The message names the address that was slow.
  EXPECT_EQ(Fetch(redirected ? m_oServer.Url(Redirect(302, path.substr(1))) : target),
            "error: Download of " + target + " failed: not done within 1 s");
}

INSTANTIATE_TEST_SUITE_P(Servers, DownloadDeadlineTest,
                         testing::Values(TDeadlineCase{"ByteByByte", "/trickle/trickle.bin"},
                                         TDeadlineCase{"Stalled", "/stall/trickle.bin"},
                                         TDeadlineCase{"AfterARedirect", "@/trickle/trickle.bin"}),
                         [](const testing::TestParamInfo<TDeadlineCase>& AInfo) { return AInfo.param.m_sName; });

TEST_F(DownloadTest, AnAddressFromTheServerIsCutInMessages) {
  const std::string error = Fetch(m_oServer.Url("/longredirect/90000"));
  const std::string start = "error: Download of https://localhost:1/" + std::string(180, 'a');
  EXPECT_EQ(error.rfind(start, 0), 0u) << error.substr(0, 300);
  EXPECT_NE(error.find("a... failed: "), std::string::npos) << error.substr(0, 300);
  EXPECT_LT(error.size(), 1000u);
}

TEST_F(DownloadTest, ProgressSeesTheBytesAndCancels) {
  std::vector<std::pair<uint64_t, uint64_t>> steps;
  m_oServer.Put("half.bin", std::string(200000, 'h'));
  const std::string url = m_oServer.Url("/stall/half.bin");
  // A stalled download goes on until the progress function says no.
  m_oOptions.m_oProgress = [&](uint64_t ADone, uint64_t ATotal) {
    steps.emplace_back(ADone, ATotal);
    return ADone < 100000;
  };
  std::ostringstream body;
  EXPECT_THROW(DownloadToStream(url, body, 0, m_oOptions), EAbort);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), (std::pair<uint64_t, uint64_t>{100000, 200000}));
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].first, steps[i].first);
}

}  // namespace
