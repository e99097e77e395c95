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

std::string HomeDir() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

bool IsDir(const std::string& APath) {
  struct stat st;
  return ::stat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string osTempDir() {
  std::string dir = AbsoluteEnv("TMPDIR");
  return WithoutTrailingSlash(dir.empty() ? "/tmp" : dir);
}

std::string osConfigHome() {
  std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
  if (dir.empty()) {
    std::string home = HomeDir();
    if (home.empty()) return {};
    dir = WithoutTrailingSlash(home) + "/.config";
  }
  return WithoutTrailingSlash(dir);
}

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
