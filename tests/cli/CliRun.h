#pragma once
// Runs the pellox-cli program as a child process and collects its exit
// status, standard output and standard error.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"

struct TCliRun {
  int m_nExit = -1;
  std::string m_sOut;
  std::string m_sErr;
  // The one JSON object of standard output.
  nlohmann::json Json() const { return nlohmann::json::parse(m_sOut); }
};

// AExe: the program, by default the built one.
inline TCliRun RunCli(const std::vector<std::string>& AArgs, const std::string& AExe = PELLOX_CLI_PATH) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  TChildStart start;
  start.m_aArgv = {AExe};
  start.m_aArgv.insert(start.m_aArgv.end(), AArgs.begin(), AArgs.end());
  start.m_oOut = ChildFd(out[1]);
  start.m_oErr = ChildFd(err[1]);
  const pid_t pid = SpawnChild(start);
  close(out[1]);
  close(err[1]);
  if (pid < 0) throw std::runtime_error("posix_spawn failed");

  TCliRun r;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.m_sOut, &r.m_sErr};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.m_nExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}
