// The user's locale on Linux: the first non-empty of the locale variables.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "osLocale.h"

TEST(Locale, FirstNonEmptyVariableCounts) {
  struct {
    const char* m_sAll;
    const char* m_sMessages;
    const char* m_sLang;
    uint16_t m_nLangId;
  } cases[] = {
      {"de_DE.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8", 0x0407},
      {"", "ru_RU.UTF-8", "ja_JP.UTF-8", 0x0419},
      {"", "", "ja_JP.UTF-8", 0x0411},
      {nullptr, nullptr, "uk_UA.UTF-8", 0x0422},
      {nullptr, nullptr, nullptr, 0x0409},
  };
  for (const auto& c : cases) {
    TScopedEnv all("LC_ALL", c.m_sAll), messages("LC_MESSAGES", c.m_sMessages), lang("LANG", c.m_sLang);
    EXPECT_EQ(OsUserDefaultLangId(), c.m_nLangId) << (c.m_sLang ? c.m_sLang : "(none)");
  }
}
