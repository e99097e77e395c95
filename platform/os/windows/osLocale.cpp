// The user's interface language on Windows.

#include "osLocale.h"

#include "osWin32.h"

uint16_t OsUserDefaultLangId() { return ::GetUserDefaultUILanguage(); }
