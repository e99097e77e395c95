#include "osEndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

int g_aPipe[2] = {-1, -1};

void OnEndSignal(int ASignal) {
  const int nSaved = errno;
  const unsigned char nByte = static_cast<unsigned char>(ASignal);
  (void)!::write(g_aPipe[1], &nByte, 1);  // a full pipe already says that one came
  errno = nSaved;
}

}  // namespace

int OsCatchEndSignals() {
  static std::once_flag s_oOnce;
  std::call_once(s_oOnce, [] {
    int aPipe[2];
    if (::pipe2(aPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    g_aPipe[0] = aPipe[0];
    g_aPipe[1] = aPipe[1];
    struct sigaction oAction {};
    oAction.sa_handler = OnEndSignal;
    sigemptyset(&oAction.sa_mask);
    oAction.sa_flags = SA_RESTART;
    for (int nSignal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(nSignal, &oAction, nullptr);
  });
  return g_aPipe[0];
}

int OsTakeEndSignal() {
  unsigned char nByte = 0;
  return g_aPipe[0] >= 0 && ::read(g_aPipe[0], &nByte, 1) == 1 ? nByte : 0;
}

int OsWaitEndSignal() {
  for (;;) {
    pollfd oFd{g_aPipe[0], POLLIN, 0};
    if (::poll(&oFd, 1, -1) < 0 && errno != EINTR) return 0;
    if (int nSignal = OsTakeEndSignal()) return nSignal;
  }
}
