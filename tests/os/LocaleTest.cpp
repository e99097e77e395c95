// Locale names as Windows language identifiers.

#include <gtest/gtest.h>

#include "osLocale.h"

TEST(Locale, NamesGiveLanguageIds) {
  struct {
    const char* m_sLocale;
    uint16_t m_nLangId;
  } cases[] = {
      {"C", 0x0409},
      {"POSIX", 0x0409},
      {"C.UTF-8", 0x0409},
      {"", 0x0409},
      {"en_US.UTF-8", 0x0409},
      {"en_GB", 0x0809},
      {"en", 0x0409},
      {"ru_RU.UTF-8", 0x0419},
      {"ru", 0x0419},
      {"ru_UA.UTF-8", 0x0419},
      {"RU_ru", 0x0419},
      {"de", 0x0407},
      {"de_AT.UTF-8", 0x0C07},
      {"de_CH", 0x0807},
      {"de-DE", 0x0407},
      {"uk_UA.UTF-8", 0x0422},
      {"be_BY", 0x0423},
      {"kk_KZ", 0x043F},
      {"uz_UZ@cyrillic", 0x0843},
      {"uz_UZ", 0x0443},
      {"hy_AM", 0x042B},
      {"ka_GE", 0x0437},
      {"az_AZ", 0x042C},
      {"zh_CN.UTF-8", 0x0804},
      {"zh_TW.UTF-8", 0x0404},
      {"zh_HK", 0x0C04},
      {"zh", 0x0804},
      {"ja_JP.UTF-8", 0x0411},
      {"ko_KR.EUC-KR", 0x0412},
      {"pt_BR.UTF-8", 0x0416},
      {"pt_PT", 0x0816},
      {"pt", 0x0416},
      {"fr_CA", 0x0C0C},
      {"fr_XX", 0x040C},
      {"es_MX", 0x080A},
      {"es_ES@euro", 0x0C0A},
      {"sr_RS", 0x281A},
      {"sr_RS@latin", 0x241A},
      {"sr@latin", 0x081A},
      {"nb_NO.UTF-8", 0x0414},
      {"nn_NO", 0x0814},
      {"sv_FI", 0x081D},
      {"pl_PL", 0x0415},
      {"cs_CZ", 0x0405},
      {"lt_LT", 0x0427},
      {"et_EE", 0x0425},
      {"tr_TR", 0x041F},
      {"eo", 0x0409},  // no Windows identifier
  };
  for (const auto& c : cases) EXPECT_EQ(OsLangIdFromLocale(c.m_sLocale), c.m_nLangId) << c.m_sLocale;
}
