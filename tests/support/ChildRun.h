#pragma once
// A piece of a test run in a forked child, for what must not hang or harm the
// test process (a read that could block for ever) and for what another user
// does. The child reports through a pipe; one still running at the deadline
// is killed together with the programs it started (its process group).

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

struct TChildRun {
  int m_nCode = -1;  // the child's exit code; -1 when it was killed at the deadline
  std::string m_sReport;
};

// ABody runs in the child and gets the descriptor to report to; its result is
// the child's exit code.
inline TChildRun RunInChild(const std::function<int(int AReport)>& ABody,
                            std::chrono::milliseconds ADeadline = std::chrono::seconds(20)) {
  TChildRun r;
  int report[2];
  if (::pipe(report) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::close(report[0]);
    ::_exit(ABody(report[1]));
  }
  ::setpgid(pid, pid);  // as the child does, whichever runs first
  ::close(report[1]);
  const auto end = std::chrono::steady_clock::now() + ADeadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{report[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
      ::kill(-pid, SIGKILL);
      break;
    }
    char buf[4096];
    const ssize_t n = ::read(report[0], buf, sizeof buf);
    if (n > 0) {
      r.m_sReport.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    }
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.m_nCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline void ReportText(int AReport, const std::string& AText) { (void)!::write(AReport, AText.data(), AText.size()); }

// What AWork raised in a child: "E:" and the message for a TError, "ok" when
// it raised nothing, "hung or crashed" otherwise.
template <typename TError>
std::string RaisedInChild(const std::function<void()>& AWork) {
  TChildRun run = RunInChild([&](int AReport) {
    try {
      AWork();
      ReportText(AReport, "ok");
    } catch (const TError& e) {
      ReportText(AReport, std::string("E:") + e.what());
    }
    return 0;
  });
  return run.m_nCode == 0 ? run.m_sReport : "hung or crashed";
}

// Only root can become another user.
inline bool CanBecomeNobody() { return ::geteuid() == 0; }
// Drops to the account nobody (uid and gid 65534); false when that fails.
inline bool BecomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0; }

// Tests of refused permissions: root passes every permission check, so AStep
// runs in a child that became nobody (root only). The text AStep gave there;
// raises when the child could not become nobody or AStep did not end well.
inline std::string RunAsNobody(const std::function<std::string()>& AStep) {
  constexpr int NO_USER = 2, RAISED = 4;
  const TChildRun run = RunInChild([&](int AReport) {
    if (!BecomeNobody()) return NO_USER;
    try {
      ReportText(AReport, AStep());
    } catch (const std::exception&) {
      return RAISED;
    }
    return 0;
  });
  if (run.m_nCode != 0) throw std::runtime_error("the step as nobody failed, exit code " + std::to_string(run.m_nCode));
  return run.m_sReport;
}
