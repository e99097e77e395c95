#pragma once
// The user's locale as a Windows language identifier (LANGID), for choosing a
// language file automatically.

#include <cstdint>
#include <string>

// A POSIX locale name such as "ru_RU.UTF-8", "sr_RS@latin" or "de": the full
// identifier (primary language and sublanguage) when the region is known, the
// language's default identifier otherwise. "C", "POSIX", an empty name and
// unknown languages give English (United States), 0x0409.
uint16_t OsLangIdFromLocale(const std::string& ALocale);

// The first non-empty of LC_ALL, LC_MESSAGES and LANG, mapped as above.
uint16_t OsUserDefaultLangId();

// The other way: the locale name of a language identifier ("ru" for 0x0419,
// "en_GB" for 0x0809), the language alone where it is that language's
// default; empty for an identifier that no language here has.
std::string OsLocaleFromLangId(uint16_t ALangId);
