#pragma once
// Temporary folders and environment variables that tests set and restore.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

class TTempDir {
public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellox-utils-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_oPath = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_oPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return m_oPath; }
  std::string operator/(const std::string& AName) const { return (m_oPath / AName).string(); }

private:
  std::filesystem::path m_oPath;
};

// Sets (or, with nullptr, unsets) a variable for the lifetime of the object.
class TScopedEnv {
public:
  TScopedEnv(const char* AName, const char* AValue) : m_sName(AName) {
    if (const char* old = ::getenv(AName)) m_sOld = old;
    if (AValue)
      ::setenv(AName, AValue, 1);
    else
      ::unsetenv(AName);
  }
  ~TScopedEnv() {
    if (m_sOld)
      ::setenv(m_sName.c_str(), m_sOld->c_str(), 1);
    else
      ::unsetenv(m_sName.c_str());
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  std::string m_sName;
  std::optional<std::string> m_sOld;
};

inline void WriteFile(const std::string& APath, const std::string& AContent) {
  std::ofstream(APath, std::ios::binary | std::ios::trunc) << AContent;
}

inline std::string ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until APath exists, at most ATimeout.
inline bool WaitForFile(const std::string& APath, std::chrono::milliseconds ATimeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!std::filesystem::exists(APath)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
