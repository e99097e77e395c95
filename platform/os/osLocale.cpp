// Locale names and Windows language identifiers, both ways.

#include "osLocale.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr uint16_t kEnglishUS = 0x0409;

// A language's identifier for a region (empty: the language's default) and a
// script modifier ("latin", "cyrillic"; empty: any). The first entry of a
// language is its default.
struct TLangIdEntry {
  std::string_view m_sLang;
  std::string_view m_sRegion;
  std::string_view m_sModifier;
  uint16_t m_nLangId;
};

// clang-format off
constexpr TLangIdEntry kLangIds[] = {
    // Europe
    {"en", "", "", 0x0409}, {"en", "US", "", 0x0409}, {"en", "GB", "", 0x0809}, {"en", "AU", "", 0x0C09},
    {"en", "CA", "", 0x1009}, {"en", "NZ", "", 0x1409}, {"en", "IE", "", 0x1809}, {"en", "ZA", "", 0x1C09},
    {"en", "JM", "", 0x2009}, {"en", "BZ", "", 0x2809}, {"en", "TT", "", 0x2C09}, {"en", "ZW", "", 0x3009},
    {"en", "PH", "", 0x3409}, {"en", "HK", "", 0x3C09}, {"en", "IN", "", 0x4009}, {"en", "MY", "", 0x4409},
    {"en", "SG", "", 0x4809},
    {"de", "", "", 0x0407}, {"de", "DE", "", 0x0407}, {"de", "CH", "", 0x0807}, {"de", "AT", "", 0x0C07},
    {"de", "LU", "", 0x1007}, {"de", "LI", "", 0x1407},
    {"fr", "", "", 0x040C}, {"fr", "FR", "", 0x040C}, {"fr", "BE", "", 0x080C}, {"fr", "CA", "", 0x0C0C},
    {"fr", "CH", "", 0x100C}, {"fr", "LU", "", 0x140C}, {"fr", "MC", "", 0x180C},
    {"it", "", "", 0x0410}, {"it", "IT", "", 0x0410}, {"it", "CH", "", 0x0810},
    {"es", "", "", 0x0C0A}, {"es", "ES", "", 0x0C0A}, {"es", "MX", "", 0x080A}, {"es", "GT", "", 0x100A},
    {"es", "CR", "", 0x140A}, {"es", "PA", "", 0x180A}, {"es", "DO", "", 0x1C0A}, {"es", "VE", "", 0x200A},
    {"es", "CO", "", 0x240A}, {"es", "PE", "", 0x280A}, {"es", "AR", "", 0x2C0A}, {"es", "EC", "", 0x300A},
    {"es", "CL", "", 0x340A}, {"es", "UY", "", 0x380A}, {"es", "PY", "", 0x3C0A}, {"es", "BO", "", 0x400A},
    {"es", "SV", "", 0x440A}, {"es", "HN", "", 0x480A}, {"es", "NI", "", 0x4C0A}, {"es", "PR", "", 0x500A},
    {"es", "US", "", 0x540A},
    {"pt", "", "", 0x0416}, {"pt", "BR", "", 0x0416}, {"pt", "PT", "", 0x0816},
    {"nl", "", "", 0x0413}, {"nl", "NL", "", 0x0413}, {"nl", "BE", "", 0x0813},
    {"ca", "", "", 0x0403}, {"eu", "", "", 0x042D}, {"gl", "", "", 0x0456}, {"oc", "", "", 0x0482},
    {"co", "", "", 0x0483}, {"br", "", "", 0x047E}, {"lb", "", "", 0x046E}, {"rm", "", "", 0x0417},
    {"gsw", "", "", 0x0484}, {"fy", "", "", 0x0462},
    {"ga", "", "", 0x083C}, {"gd", "", "", 0x0491}, {"cy", "", "", 0x0452}, {"mt", "", "", 0x043A},
    {"da", "", "", 0x0406}, {"fo", "", "", 0x0438}, {"kl", "", "", 0x046F}, {"is", "", "", 0x040F},
    {"nb", "", "", 0x0414}, {"no", "", "", 0x0414}, {"nn", "", "", 0x0814},
    {"sv", "", "", 0x041D}, {"sv", "SE", "", 0x041D}, {"sv", "FI", "", 0x081D},
    {"fi", "", "", 0x040B},
    {"se", "", "", 0x043B}, {"se", "NO", "", 0x043B}, {"se", "SE", "", 0x083B}, {"se", "FI", "", 0x0C3B},
    {"et", "", "", 0x0425}, {"lv", "", "", 0x0426}, {"lt", "", "", 0x0427},
    {"pl", "", "", 0x0415}, {"cs", "", "", 0x0405}, {"sk", "", "", 0x041B}, {"hu", "", "", 0x040E},
    {"sl", "", "", 0x0424}, {"hsb", "", "", 0x042E}, {"dsb", "", "", 0x082E},
    {"ro", "", "", 0x0418}, {"ro", "RO", "", 0x0418}, {"ro", "MD", "", 0x0818},
    {"bg", "", "", 0x0402}, {"el", "", "", 0x0408}, {"sq", "", "", 0x041C}, {"mk", "", "", 0x042F},
    {"hr", "", "", 0x041A}, {"hr", "HR", "", 0x041A}, {"hr", "BA", "", 0x101A},
    {"sr", "", "", 0x0C1A}, {"sr", "", "latin", 0x081A}, {"sr", "RS", "", 0x281A},
    {"sr", "RS", "latin", 0x241A}, {"sr", "ME", "", 0x301A}, {"sr", "ME", "latin", 0x2C1A},
    {"sr", "BA", "", 0x1C1A}, {"sr", "BA", "latin", 0x181A},
    {"bs", "", "", 0x141A}, {"bs", "", "cyrillic", 0x201A},
    {"tr", "", "", 0x041F},
    // the CIS and its neighbours
    {"ru", "", "", 0x0419}, {"ru", "RU", "", 0x0419}, {"ru", "MD", "", 0x0819},
    {"uk", "", "", 0x0422}, {"be", "", "", 0x0423},
    {"kk", "", "", 0x043F}, {"ky", "", "", 0x0440}, {"tg", "", "", 0x0428}, {"tk", "", "", 0x0442},
    {"uz", "", "", 0x0443}, {"uz", "", "cyrillic", 0x0843},
    {"az", "", "", 0x042C}, {"az", "", "cyrillic", 0x082C},
    {"hy", "", "", 0x042B}, {"ka", "", "", 0x0437},
    {"tt", "", "", 0x0444}, {"ba", "", "", 0x046D}, {"sah", "", "", 0x0485},
    {"mn", "", "", 0x0450}, {"mn", "CN", "", 0x0850},
    // East Asia
    {"zh", "", "", 0x0804}, {"zh", "CN", "", 0x0804}, {"zh", "TW", "", 0x0404}, {"zh", "HK", "", 0x0C04},
    {"zh", "SG", "", 0x1004}, {"zh", "MO", "", 0x1404},
    {"ja", "", "", 0x0411}, {"ko", "", "", 0x0412}, {"bo", "", "", 0x0451}, {"ii", "", "", 0x0478},
    {"ug", "", "", 0x0480},
    // South-east and South Asia, the Middle East
    {"vi", "", "", 0x042A}, {"th", "", "", 0x041E}, {"lo", "", "", 0x0454}, {"km", "", "", 0x0453},
    {"id", "", "", 0x0421}, {"ms", "", "", 0x043E}, {"ms", "BN", "", 0x083E}, {"fil", "", "", 0x0464},
    {"tl", "", "", 0x0464},
    {"hi", "", "", 0x0439}, {"bn", "", "", 0x0445}, {"ur", "", "", 0x0420}, {"ne", "", "", 0x0461},
    {"si", "", "", 0x045B}, {"ta", "", "", 0x0449}, {"te", "", "", 0x044A}, {"mr", "", "", 0x044E},
    {"gu", "", "", 0x0447}, {"kn", "", "", 0x044B}, {"ml", "", "", 0x044C}, {"pa", "", "", 0x0446},
    {"fa", "", "", 0x0429}, {"ps", "", "", 0x0463}, {"he", "", "", 0x040D}, {"iw", "", "", 0x040D},
    {"ar", "", "", 0x0401}, {"ar", "SA", "", 0x0401}, {"ar", "IQ", "", 0x0801}, {"ar", "EG", "", 0x0C01},
    {"ar", "LY", "", 0x1001}, {"ar", "DZ", "", 0x1401}, {"ar", "MA", "", 0x1801}, {"ar", "TN", "", 0x1C01},
    {"ar", "OM", "", 0x2001}, {"ar", "YE", "", 0x2401}, {"ar", "SY", "", 0x2801}, {"ar", "JO", "", 0x2C01},
    {"ar", "LB", "", 0x3001}, {"ar", "KW", "", 0x3401}, {"ar", "AE", "", 0x3801}, {"ar", "BH", "", 0x3C01},
    {"ar", "QA", "", 0x4001},
    // Africa
    {"af", "", "", 0x0436}, {"sw", "", "", 0x0441}, {"am", "", "", 0x045E},
};
// clang-format on

std::string Lower(std::string_view A) {
  std::string s(A);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string Upper(std::string_view A) {
  std::string s(A);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

const TLangIdEntry* Find(const std::string& ALang, const std::string& ARegion, const std::string& AModifier) {
  for (const TLangIdEntry& e : kLangIds)
    if (e.m_sLang == ALang && e.m_sRegion == ARegion && e.m_sModifier == AModifier) return &e;
  return nullptr;
}

}  // namespace

uint16_t OsLangIdFromLocale(const std::string& ALocale) {
  // language[_REGION][.codeset][@modifier]; "-" is taken for "_" as well.
  std::string_view s(ALocale);
  std::string modifier;
  if (size_t at = s.find('@'); at != std::string_view::npos) {
    modifier = Lower(s.substr(at + 1));
    s = s.substr(0, at);
  }
  if (size_t dot = s.find('.'); dot != std::string_view::npos) s = s.substr(0, dot);
  std::string region;
  if (size_t sep = s.find_first_of("_-"); sep != std::string_view::npos) {
    region = Upper(s.substr(sep + 1));
    s = s.substr(0, sep);
  }
  std::string lang = Lower(s);
  if (modifier != "latin" && modifier != "cyrillic") modifier.clear();
  for (const auto& [r, m] : {std::pair{region, modifier},
                             {region, std::string()},
                             {std::string(), modifier},
                             {std::string(), std::string()}})
    if (const TLangIdEntry* e = Find(lang, r, m)) return e->m_nLangId;
  return kEnglishUS;  // "C", "POSIX" and languages without an identifier
}

std::string OsLocaleFromLangId(uint16_t ALangId) {
  for (const TLangIdEntry& e : kLangIds) {
    if (e.m_nLangId != ALangId || !e.m_sModifier.empty()) continue;
    std::string name(e.m_sLang);
    if (!e.m_sRegion.empty()) name += "_" + std::string(e.m_sRegion);
    return name;
  }
  return {};
}
