#include <gtest/gtest.h>

#include "uErrors.h"
#include "uUtilsUrl.h"

namespace {

struct TUrlCase {
  const char* url;
  const char* scheme;
  const char* host;
  const char* user;
  const char* password;
  const char* path;
  const char* extra;
  uint16_t port;
};

class CrackUrlTest : public testing::TestWithParam<TUrlCase> {};

TEST_P(CrackUrlTest, SplitsAndDecodes) {
  const TUrlCase& c = GetParam();
  std::string scheme = "x", host = "x", user = "x", password = "x", path = "x", extra = "x";
  uint16_t port = 1;
  CrackUrl(c.url, &scheme, &host, &user, &password, &path, &extra, &port);
  EXPECT_EQ(scheme, c.scheme);
  EXPECT_EQ(host, c.host);
  EXPECT_EQ(user, c.user);
  EXPECT_EQ(password, c.password);
  EXPECT_EQ(path, c.path);
  EXPECT_EQ(extra, c.extra);
  EXPECT_EQ(port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CrackUrlTest,
    testing::Values(TUrlCase{"https://updates.veltrane.example/pellox/manifest.json", "https",
                             "updates.veltrane.example", "", "", "/pellox/manifest.json", "", 443},
                    TUrlCase{"http://an%40na:pa%20ss@host.example:8080/a%20b/c.zip?x=1&y=%41#part%202", "http",
                             "host.example", "an@na", "pa ss", "/a b/c.zip", "?x=1&y=A#part 2", 8080},
                    TUrlCase{"http://host.example", "http", "host.example", "", "", "/", "", 80},
                    TUrlCase{"https://h.example/p#only", "https", "h.example", "", "", "/p", "#only", 443},
                    TUrlCase{"https://h.example/p?q", "https", "h.example", "", "", "/p", "?q", 443},
                    TUrlCase{"https://h.example:443/", "https", "h.example", "", "", "/", "", 443},
                    TUrlCase{"ftp://user@h.example/f", "ftp", "h.example", "user", "", "/f", "", 21},
                    TUrlCase{"foo://h.example/x", "foo", "h.example", "", "", "/x", "", 0}));  // no known default port

TEST(CrackUrlTest, SkipsPartsNotAskedFor) {
  std::string host;
  CrackUrl("https://u:p@h.example:99/x?y#z", nullptr, &host, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(host, "h.example");
}

TEST(CrackUrlTest, RaisesOnBadUrls) {
  for (const char* url : {"", "no url", "http://", "http://h.example:99999/", "http://h.example/%00"}) {
    std::string path;
    uint16_t port = 0;
    EXPECT_THROW(CrackUrl(url, nullptr, nullptr, nullptr, nullptr, &path, nullptr, &port), EOSError) << url;
  }
}

}  // namespace
