#pragma once
// UTF-8 checks that both systems' code-page units share.

#include <string>
#include <string_view>

inline constexpr std::string_view OS_REPLACEMENT_UTF8 = "\xEF\xBF\xBD";  // U+FFFD

// Valid UTF-8 as it is; each broken sequence replaced by U+FFFD.
std::string OsValidUtf8(std::string_view ABytes);
