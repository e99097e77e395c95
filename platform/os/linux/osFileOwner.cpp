#include "osFileOwner.h"

#include <sys/stat.h>
#include <unistd.h>

bool OsOwnedByUser(const std::string& APath) {
  struct stat st;
  return ::lstat(APath.c_str(), &st) == 0 && st.st_uid == ::getuid();
}
