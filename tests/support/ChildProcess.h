#pragma once
// A process a test started: its exit code once it ended; killed and reaped if
// a test leaves it running. TProgram starts a program file.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"

class TChildProcess {
public:
  ~TChildProcess() {
    if (m_nPid > 0 && !m_fReaped) {
      kill(m_nPid, SIGKILL);
      waitpid(m_nPid, nullptr, 0);
    }
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return m_nPid; }
  bool Running() { return Poll() < 0; }
  // The exit code (128 + signal when killed), or -1 while it runs.
  int Poll() {
    if (m_fReaped) return m_nCode;
    int status = 0;
    if (waitpid(m_nPid, &status, WNOHANG) != m_nPid) return -1;
    m_fReaped = true;
    m_nCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_nCode;
  }
  void Kill() {
    kill(m_nPid, SIGKILL);
    int status;
    waitpid(m_nPid, &status, 0);
    m_fReaped = true;
    m_nCode = 128 + SIGKILL;
  }

protected:
  TChildProcess() = default;

  pid_t m_nPid = -1;  // set by the constructor that starts the process

private:
  bool m_fReaped = false;
  int m_nCode = -1;
};

extern char** environ;

// This process's environment without the variables AOwn (names with "="), to
// which a test adds its own values for a child.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& AOwn) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool own = false;
    for (const std::string& name : AOwn) own = own || entry.rfind(name, 0) == 0;
    if (!own) env.push_back(entry);
  }
  return env;
}

// AExe with AArgs and exactly the environment AEnv, standard output and error
// appended to AOutFile, in the folder ACwd (empty: this one's).
class TProgram : public TChildProcess {
public:
  TProgram(const std::string& AExe, const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv,
           const std::string& AOutFile, const std::string& ACwd = std::string()) {
    std::vector<std::string> words = {AExe};
    words.insert(words.end(), AArgs.begin(), AArgs.end());
    std::vector<char*> argv, env;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : AEnv) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, AOutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!ACwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, ACwd.c_str());
    if (posix_spawn(&m_nPid, AExe.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) m_nPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  bool Started() const { return Pid() > 0; }
  // SIGTERM, then the end within ADeadline.
  bool Terminate(std::chrono::milliseconds ADeadline) {
    if (Running()) kill(Pid(), SIGTERM);
    return WaitUntil([this] { return !Running(); }, ADeadline);
  }
};
