#include "uUpdateLeftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "uUtils.h"

namespace {

constexpr const char* STARTED_MARK = "installer-started";
constexpr size_t RANDOM_PART = 6;  // mkdtemp's XXXXXX

bool IsOwnDir(const std::string& APath) {
  struct stat st;
  return lstat(APath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

bool IsMarked(const std::string& ADir) {
  struct stat st;
  return lstat((ADir + "/" + STARTED_MARK).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void MarkUpdateDirStarted(const std::string& ADir) { std::ofstream(ADir + "/" + STARTED_MARK); }

void RemoveUpdateDir(const std::string& ADir) {
  std::error_code ec;
  std::filesystem::remove_all(ADir, ec);
}

void RemoveUpdateLeftovers() {
  const std::string temp = GetTempDir();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != std::strlen(UPDATE_DIR_PREFIX) + RANDOM_PART || !name.starts_with(UPDATE_DIR_PREFIX)) continue;
    // Another user's folder, or one of an attempt still under way, stays.
    const std::string dir = temp + "/" + name;
    if (IsOwnDir(dir) && IsMarked(dir)) RemoveUpdateDir(dir);
  }
}
