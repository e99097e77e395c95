#pragma once
// Paths between the program's UTF-8 strings and std::filesystem: through
// char8_t, which the library reads as UTF-8 on every system, where a plain
// char string would be read in the system's 8-bit code page on Windows. The
// program's strings separate folders with "/" on every system (titles, file
// names and folders are taken apart at it), so a Windows path comes back with
// its backslashes turned. On Linux both ways copy the bytes unchanged.

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path PathFromUtf8(std::string_view AText) {
  return std::filesystem::path(std::u8string(AText.begin(), AText.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& APath) {
  const std::u8string text = APath.generic_u8string();
  return std::string(text.begin(), text.end());
}

// The program's data file or folder AName: beside the program in AProgramDir
// (a build tree, a Windows installation), else in the shared data folder at
// the relative path AFromProgram from there (an installation on Linux). The
// one beside when neither exists.
inline std::string ProgramDataBeside(const std::string& AProgramDir, const std::string& AFromProgram,
                                     const std::string& AName) {
  const std::filesystem::path dir = PathFromUtf8(AProgramDir);
  const std::filesystem::path beside = dir / PathFromUtf8(AName),
                              shared = dir / PathFromUtf8(AFromProgram) / PathFromUtf8(AName);
  std::error_code ec;
  if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(shared, ec))
    return Utf8FromPath(shared.lexically_normal());
  return Utf8FromPath(beside);
}
