#pragma once
// TCP on the loopback address for the network-port tests: free ports,
// listeners, and whether something listens.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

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

// Whether a socket listens on the loopback port, from the kernel's table
// (/proc/net/tcp): a connection would be a client of its own, and ser2net
// opens the device for every client, still holding it for a moment after the
// client went, when it turns the next one away ("Port's device already in use").
inline bool Listening(int APort) {
  constexpr unsigned LISTEN_STATE = 0x0A;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    unsigned slot = 0, address = 0, port = 0, remote = 0, remotePort = 0, state = 0;
    if (std::sscanf(line.c_str(), " %u: %x:%x %x:%x %x", &slot, &address, &port, &remote, &remotePort, &state) == 6 &&
        static_cast<int>(port) == APort && state == LISTEN_STATE)
      return true;
  }
  return false;
}
