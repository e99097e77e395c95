// The user's locale on Linux: the environment of the POSIX locale.

#include "osLocale.h"

#include <cstdlib>

uint16_t OsUserDefaultLangId() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return OsLangIdFromLocale(v);
  }
  return OsLangIdFromLocale("C");
}
