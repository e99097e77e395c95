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
