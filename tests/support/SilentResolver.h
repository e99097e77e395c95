#pragma once
// A name server that never answers, for the tests of network ports named by
// host: the work runs in a child process with a mount and a network
// namespace of its own, whose resolv.conf and nsswitch.conf send every
// lookup to a UDP socket on its own loopback that reads nothing. Needs root
// (or the capabilities for namespaces); elsewhere the caller skips.

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "Loopback.h"

// A name that only a name server could know.
constexpr const char* SILENT_HOST = "reader.pellox.test";

namespace silentresolver {

// Puts AText over the file AFile in this mount namespace (through a link to it).
inline bool Cover(const std::string& AFolder, const char* AFile, const std::string& AText, std::string& VWhy) {
  const std::string own = AFolder + "/" + (std::strrchr(AFile, '/') + 1);
  std::ofstream(own) << AText;
  char real[4096];
  if (!realpath(AFile, real) || mount(own.c_str(), real, nullptr, MS_BIND, nullptr) != 0) {
    VWhy = std::string("cannot cover ") + AFile + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The child's set-up; empty when it worked, else why not.
inline std::string SetUp(const std::string& AFolder, int& VServer) {
  std::string why;
  if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return std::string("no namespaces: ") + std::strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts not private: ") + std::strerror(errno);
  // One try that waits longer than any bound of the program.
  if (!Cover(AFolder, "/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n", why) ||
      !Cover(AFolder, "/etc/nsswitch.conf", "hosts: files dns\n", why))
    return why;
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq lo{};
  std::strcpy(lo.ifr_name, "lo");
  if (s < 0 || ioctl(s, SIOCGIFFLAGS, &lo) != 0) return std::string("no loopback: ") + std::strerror(errno);
  lo.ifr_flags |= IFF_UP;
  if (ioctl(s, SIOCSIFFLAGS, &lo) != 0) return std::string("loopback stays down: ") + std::strerror(errno);
  sockaddr_in a = LoopbackAddress(53);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    return std::string("no name server port: ") + std::strerror(errno);
  VServer = s;  // never read: every question stays unanswered
  return {};
}

}  // namespace silentresolver

// Runs AWork in such a child (AFolder: a private folder for its files) and
// gives what it returned in VResult; false with VWhyNot when the namespaces
// cannot be had here. Call it while the process runs no other thread of the
// code under test: the child has only this one.
inline bool RunWithSilentResolver(const std::string& AFolder, const std::function<std::string()>& AWork,
                                  std::string& VResult, std::string& VWhyNot) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    VWhyNot = "no pipe";
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int server = -1;
    const std::string why = silentresolver::SetUp(AFolder, server);
    const std::string out = why.empty() ? "+" + AWork() : "-" + why;
    (void)!::write(fds[1], out.data(), out.size());
    _exit(0);  // none of the parent's clean-up
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (out.empty() || out[0] != '+') {
    VWhyNot = out.empty() ? "the child said nothing" : out.substr(1);
    return false;
  }
  VResult = out.substr(1);
  return true;
}
