#include "uUpdateLeftovers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "osFileOwner.h"
#include "uPaths.h"
#include "uUtils.h"

namespace {

constexpr const char* STARTED_MARK = "installer-started";
constexpr size_t RANDOM_PART = 6;  // mkdtemp's XXXXXX

// The path itself, a link not followed.
std::filesystem::file_type TypeOf(const std::string& APath) {
  std::error_code ec;
  return std::filesystem::symlink_status(PathFromUtf8(APath), ec).type();
}

bool IsOwnDir(const std::string& APath) {
  return TypeOf(APath) == std::filesystem::file_type::directory && OsOwnedByUser(APath);
}

bool IsMarked(const std::string& ADir) {
  return TypeOf(ADir + "/" + STARTED_MARK) == std::filesystem::file_type::regular;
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
