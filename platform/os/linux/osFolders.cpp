#include "osFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// The variable's value when it is an absolute path; relative values are
// ignored as the XDG rules ask.
std::string AbsoluteEnv(const char* AName) {
  const char* v = std::getenv(AName);
  return (v && v[0] == '/') ? std::string(v) : std::string();
}

std::string WithoutTrailingSlash(std::string APath) {
  while (APath.size() > 1 && APath.back() == '/') APath.pop_back();
  return APath;
}

bool IsDir(const std::string& APath) {
  struct stat st;
  return ::stat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The XDG base folder AVariable names, else AFallback in the home folder.
std::string BaseDir(const char* AVariable, const char* AFallback) {
  std::string dir = AbsoluteEnv(AVariable);
  if (dir.empty()) {
    const std::string home = osHomeDir();
    if (home.empty()) return {};
    dir = home + AFallback;
  }
  return WithoutTrailingSlash(dir);
}

}  // namespace

std::string osTempDir() {
  std::string dir = AbsoluteEnv("TMPDIR");
  return WithoutTrailingSlash(dir.empty() ? "/tmp" : dir);
}

std::string osHomeDir() {
  std::string home = AbsoluteEnv("HOME");
  if (home.empty()) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  return home.empty() ? home : WithoutTrailingSlash(home);
}

std::string osConfigHome() { return BaseDir("XDG_CONFIG_HOME", "/.config"); }

std::string osCacheHome() { return BaseDir("XDG_CACHE_HOME", "/.cache"); }

bool osForceDirectories(const std::string& APath) {
  if (APath.empty()) return false;
  if (IsDir(APath)) return true;
  // Each prefix ending before a "/", then the whole path.
  for (size_t pos = APath.find('/', 1);; pos = APath.find('/', pos + 1)) {
    const std::string prefix = APath.substr(0, pos);
    if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  return IsDir(APath);
}

std::string osMakePrivateDir(const std::string& APrefix) {
  std::string pattern = APrefix + "XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}
