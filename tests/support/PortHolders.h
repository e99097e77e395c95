#pragma once
// What another program finds on a port after a program of ours held it:
// still locked, or free for a user who is not root (root passes an
// exclusive flag that would shut everybody else out).

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ChildRun.h"

// True while an open of APath holds its lock (flock), as the port library's opens do.
inline bool PortLocked(const std::string& APath) {
  const int fd = ::open(APath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

// Empty when a user who is not root (nobody, while the test runs as root) can
// open and lock APath, which must let that user in by its mode; else why not.
inline std::string PortRefusedToUser(const std::string& APath) {
  auto attempt = [&APath] {
    const int fd = ::open(APath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("open: ") + std::strerror(errno);
    const std::string why = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? "" : std::string("flock: ") + std::strerror(errno);
    ::close(fd);
    return why;
  };
  return CanBecomeNobody() ? RunAsNobody(attempt) : attempt();
}
