#pragma once
// A private folder under $TMPDIR (or /tmp) for one test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TTempDir {
public:
  TTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/pellox-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_sPath = tmpl;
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

inline std::string ReadBytes(const std::string& APath) {
  std::ifstream f(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& APath, const std::string& ABytes) {
  std::ofstream f(APath, std::ios::binary | std::ios::trunc);
  f << ABytes;
}

inline std::string TestData(const std::string& AName) {
  const char* dir = std::getenv("PELLOX_TEST_DATA");
  return std::string(dir ? dir : ".") + "/data/" + AName;
}
