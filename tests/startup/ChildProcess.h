#pragma once
// A process the start-up tests started: its exit code once it ended; killed
// and reaped if a test leaves it running.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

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
