// The user's interface language on Windows, which Wine takes from the
// locale of the environment it runs in (the test runs in several).

#include "osLocale.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(OsWin32Locale, UserLanguageIsTheSystems) {
  const char* expected = std::getenv("PELLOX_EXPECT_LANGID");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(OsUserDefaultLangId(), std::stoul(expected, nullptr, 16));
}

}  // namespace
