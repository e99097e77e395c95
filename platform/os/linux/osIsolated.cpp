#include "osIsolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "osFd.h"

namespace {

// Reads the pipe to its end within the deadline; false on timeout, overflow or error.
bool ReadAll(int AFd, size_t AMaxBytes, std::chrono::steady_clock::time_point ADeadline, std::string& VOutput) {
  char buf[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{AFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(AFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (VOutput.size() + static_cast<size_t>(n) > AMaxBytes) return false;
    VOutput.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

bool osRunIsolated(const std::function<int(int AFd)>& AWork, size_t AMaxBytes, int ATimeoutMs, std::string& VOutput) {
  VOutput.clear();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  TOsFd readEnd(ends[0]), writeEnd(ends[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);

  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    readEnd.Release();
    // A crash ends the child at once: the parent's crash handlers (a test
    // framework's, a reporter's) are not the child's business.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
    int status = 1;
    try {
      status = AWork(writeEnd.Get());
    } catch (...) {}
    _exit(status);
  }
  writeEnd.Reset();
  const bool complete = ReadAll(readEnd.Get(), AMaxBytes, deadline, VOutput);
  // A child that is still writing or hanging gets no more time.
  if (!complete) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  const bool ok = complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) VOutput.clear();
  return ok;
}
