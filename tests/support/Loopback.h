#pragma once
// TCP on the loopback address for the network-port tests: free ports,
// listeners, and whether something listens.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

inline sockaddr_in LoopbackAddress(int APort = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(APort));
  return a;
}

// A socket bound to a free loopback port (VPort), listening with ABacklog
// unless ABacklog is negative; the caller closes it.
inline int LoopbackSocket(int ABacklog, int& VPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = LoopbackAddress();
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (ABacklog >= 0 && ::listen(fd, ABacklog) != 0) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("no free loopback port");
  VPort = ntohs(a.sin_port);
  return fd;
}

// A loopback port that nothing listens on now.
inline int FreeLoopbackPort() {
  int port = 0;
  ::close(LoopbackSocket(-1, port));
  return port;
}

// Whether something accepts connections on the loopback port.
inline bool Listening(int APort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = LoopbackAddress(APort);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}
