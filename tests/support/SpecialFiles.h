#pragma once
// Files of other kinds than a small regular file, for the tests of what the
// program refuses to read or replace.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

// A Unix-domain socket file at APath (nobody listens on it); false on failure.
inline bool MakeSocketFile(const std::string& APath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, APath.c_str(), sizeof addr.sun_path - 1);
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// A sparse file of ASize bytes: it takes no room on the disk.
inline bool MakeSparseFile(const std::string& APath, off_t ASize) {
  const int fd = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool ok = fd >= 0 && ::ftruncate(fd, ASize) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}
