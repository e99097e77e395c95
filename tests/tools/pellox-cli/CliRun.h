#pragma once
// Runs the pellox-cli program as a child process and collects its exit
// status, standard output and standard error.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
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

// The exit status and output of the child APid, which writes to the pipes
// AOut and AErr (their reading ends).
inline TCliRun CollectCli(pid_t APid, int AOut, int AErr) {
  TCliRun r;
  pollfd fds[2] = {{AOut, POLLIN, 0}, {AErr, POLLIN, 0}};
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
  waitpid(APid, &status, 0);
  r.m_nExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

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
  return CollectCli(pid, out[0], err[0]);
}

// The built program with at most AMaxFiles open files, soft and hard limit
// alike, so that it cannot raise them; only its standard streams are open
// when it starts. UBSan's dynamic-type check, which needs a descriptor of its
// own, is left out there (ubsan-file-limit.supp).
inline TCliRun RunCliWithFileLimit(const std::vector<std::string>& AArgs, rlim_t AMaxFiles) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> words = {PELLOX_CLI_PATH};
  words.insert(words.end(), AArgs.begin(), AArgs.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Made before the fork: the child of a process with threads may not allocate.
  std::vector<std::string> vars;
  std::string ubsan = "UBSAN_OPTIONS=suppressions=" PELLOX_FILE_LIMIT_SUPP;
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).starts_with("UBSAN_OPTIONS="))
      ubsan = std::string(*e) + ":suppressions=" PELLOX_FILE_LIMIT_SUPP;
    else
      vars.emplace_back(*e);
  }
  vars.push_back(ubsan);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe in the child of a process with threads.
    const rlimit limit{AMaxFiles, AMaxFiles};
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 || close_range(3, ~0U, 0) != 0 ||
        setrlimit(RLIMIT_NOFILE, &limit) != 0)
      _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (pid < 0) throw std::runtime_error("fork failed");
  return CollectCli(pid, out[0], err[0]);
}
