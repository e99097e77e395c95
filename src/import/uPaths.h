#pragma once
// Paths between the program's UTF-8 strings and std::filesystem: through
// char8_t, which the library reads as UTF-8 on every system, where a plain
// char string would be read in the system's 8-bit code page on Windows.
// On Linux both ways copy the bytes unchanged.

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path PathFromUtf8(std::string_view AText) {
  return std::filesystem::path(std::u8string(AText.begin(), AText.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& APath) {
  const std::u8string text = APath.u8string();
  return std::string(text.begin(), text.end());
}
