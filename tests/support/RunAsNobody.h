#pragma once
// Tests of refused permissions: root passes every permission, so the step
// runs in a child process that became the user "nobody" (root only).

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

// The text that AStep gave in the child; raises when the child could not
// become nobody or AStep did not end well.
inline std::string RunAsNobody(const std::function<std::string()>& AStep) {
  constexpr uid_t NOBODY = 65534;
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
    try {
      const std::string report = AStep();
      if (::write(fds[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) ::_exit(3);
    } catch (const std::exception&) {
      ::_exit(4);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the step as nobody failed, status " + std::to_string(status));
  return report;
}
