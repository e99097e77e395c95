#pragma once
// A process a test started: its exit code once it ended; killed and reaped if
// a test leaves it running. TProgram starts a program file. SpawnChild is the
// one way the tests start a program.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <initializer_list>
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

// Where one standard stream of a child comes from or goes: a descriptor (of
// the child, as the earlier streams left it: this process's unless one of
// them replaced it), else a file opened for the child, else this process's own.
struct TChildStream {
  int m_nFd = -1;
  std::string m_sFile;
  int m_nFlags = O_WRONLY | O_CREAT | O_APPEND;
};
inline TChildStream ChildNull(int AFlags = O_WRONLY) { return {-1, "/dev/null", AFlags}; }
inline TChildStream ChildFd(int AFd) { return {AFd, {}}; }

struct TChildStart {
  std::vector<std::string> m_aArgv;                  // the program first
  const std::vector<std::string>* m_pEnv = nullptr;  // exactly this environment; null: this process's
  TChildStream m_oIn = ChildNull(O_RDONLY), m_oOut, m_oErr;
  std::string m_sCwd;          // empty: this process's folder
  bool m_fSearchPath = false;  // the program found on PATH
};

// The child's pid; -1 when it could not start, with posix_spawn's error in VError.
inline pid_t SpawnChild(const TChildStart& A, int* VError = nullptr) {
  std::vector<std::string> words = A.m_aArgv, envWords = A.m_pEnv ? *A.m_pEnv : std::vector<std::string>();
  std::vector<char*> argv, env;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : envWords) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int target = 0;
  for (const TChildStream* s : {&A.m_oIn, &A.m_oOut, &A.m_oErr}) {
    if (s->m_nFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, s->m_nFd, target);
    else if (!s->m_sFile.empty())
      posix_spawn_file_actions_addopen(&actions, target, s->m_sFile.c_str(), s->m_nFlags, 0600);
    ++target;
  }
  if (!A.m_sCwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, A.m_sCwd.c_str());
  pid_t pid = -1;
  char** envp = A.m_pEnv ? env.data() : environ;
  const int rc = A.m_fSearchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp)
                                 : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (VError) *VError = rc;
  return rc == 0 ? pid : -1;
}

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
    TChildStart start;
    start.m_aArgv = {AExe};
    start.m_aArgv.insert(start.m_aArgv.end(), AArgs.begin(), AArgs.end());
    start.m_pEnv = &AEnv;
    start.m_oOut = {-1, AOutFile};
    start.m_oErr = ChildFd(1);
    start.m_sCwd = ACwd;
    m_nPid = SpawnChild(start);
  }
  bool Started() const { return Pid() > 0; }
  // SIGTERM, then the end within ADeadline.
  bool Terminate(std::chrono::milliseconds ADeadline) {
    if (Running()) kill(Pid(), SIGTERM);
    return WaitUntil([this] { return !Running(); }, ADeadline);
  }
};
