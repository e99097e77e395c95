#pragma once
// The files of one folder that any process opens from now on (inotify), so
// that a test sees another program read a file without asking the program.

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>

#include "TestSupport.h"

class TOpenWatch {
public:
  explicit TOpenWatch(const std::string& AFolder) : m_nFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_nFd < 0 || inotify_add_watch(m_nFd, AFolder.c_str(), IN_OPEN) < 0)
      throw std::runtime_error("cannot watch " + AFolder);
  }
  ~TOpenWatch() { close(m_nFd); }
  TOpenWatch(const TOpenWatch&) = delete;
  TOpenWatch& operator=(const TOpenWatch&) = delete;

  // True once the file AName of the folder was opened ("" for the folder itself).
  bool Opened(const std::string& AName) {
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(m_nFd, buf, sizeof buf)) > 0) {
      for (ssize_t pos = 0; pos < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + pos);
        m_aOpened.insert(e->len > 0 ? std::string(e->name) : std::string());
        pos += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return m_aOpened.count(AName) > 0;
  }
  bool WaitOpened(const std::string& AName, std::chrono::milliseconds ADeadline) {
    return WaitUntil([&] { return Opened(AName); }, ADeadline);
  }

private:
  int m_nFd;
  std::set<std::string> m_aOpened;
};
