#pragma once
// What tests of every area share: a private folder that goes away with the
// test, environment variables set for one test, whole files, and a wait for a
// condition with a deadline.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "EnvVars.h"

// The system's temporary folder: $TMPDIR, or /tmp when it is not set (on
// Windows the user's, %TEMP%), with forward slashes.
inline std::string TempBase() {
  std::error_code ec;
  const std::u8string base = std::filesystem::temp_directory_path(ec).generic_u8string();
  std::string path(base.begin(), base.end());
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return ec || path.empty() ? "/tmp" : path;
}

// A fresh folder "<ABase>/<APrefix>" and six random letters, removed with
// everything in it. Tests whose paths become port names pass a short fixed base.
class TTempDir {
public:
  explicit TTempDir(const std::string& APrefix = "pellox-test-", const std::string& ABase = TempBase()) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_sPath.empty(); ++attempt) {
      std::string path = ABase + "/" + APrefix;
      for (int i = 0; i < 6; ++i) path += LETTERS[random() % (sizeof LETTERS - 1)];
      std::error_code ec;
      // Made here and now, not one that was there: only such a folder is ours.
      if (std::filesystem::create_directory(std::u8string(path.begin(), path.end()), ec))
        m_sPath = path;
      else if (ec)
        throw std::runtime_error("cannot make a folder in " + ABase + ": " + ec.message());
    }
    if (m_sPath.empty()) throw std::runtime_error("no free folder name in " + ABase);
    std::filesystem::permissions(std::u8string(m_sPath.begin(), m_sPath.end()), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_sPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return m_sPath; }
  std::string File(const std::string& AName) const { return m_sPath + "/" + AName; }

private:
  std::string m_sPath;
};

// Sets (or, with nullptr, unsets) a variable for the lifetime of the object,
// then puts the old value back.
class TScopedEnv {
public:
  TScopedEnv(const char* AName, const char* AValue) : m_sName(AName) {
    if (const char* old = ::getenv(AName)) m_sOld = old;
    if (AValue)
      SetEnvVar(AName, AValue);
    else
      UnsetEnvVar(AName);
  }
  TScopedEnv(const char* AName, const std::string& AValue) : TScopedEnv(AName, AValue.c_str()) {}
  ~TScopedEnv() {
    if (m_sOld)
      SetEnvVar(m_sName.c_str(), m_sOld->c_str());
    else
      UnsetEnvVar(m_sName.c_str());
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  std::string m_sName;
  std::optional<std::string> m_sOld;
};

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& APath, const std::string& ABytes) {
  std::ofstream(APath, std::ios::binary | std::ios::trunc) << ABytes;
}

// A file of the test's data folder (PELLOX_TEST_DATA/data).
inline std::string TestData(const std::string& AName) {
  const char* dir = ::getenv("PELLOX_TEST_DATA");
  return std::string(dir ? dir : ".") + "/data/" + AName;
}

// Checks ACondition every few milliseconds until it holds or the deadline
// passes; false on timeout.
inline bool WaitUntil(const std::function<bool()>& ACondition,
                      std::chrono::milliseconds ADeadline = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + ADeadline;
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
