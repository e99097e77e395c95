#include "osLimits.h"

#include <dirent.h>
#include <sys/resource.h>

bool OsRaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur == limit.rlim_max) return true;
  limit.rlim_cur = limit.rlim_max;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

long OsOpenFileRoom() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= static_cast<rlim_t>(OS_FILE_ROOM_UNKNOWN))
    return OS_FILE_ROOM_UNKNOWN;
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return OS_FILE_ROOM_UNKNOWN;
  long open = -1;  // the folder's own descriptor is among them
  while (const dirent* e = ::readdir(fds))
    if (e->d_name[0] != '.') ++open;
  ::closedir(fds);
  return static_cast<long>(limit.rlim_cur) - open;
}
