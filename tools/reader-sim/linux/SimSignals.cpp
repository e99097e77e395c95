// SIGTERM and SIGINT end the program, SIGUSR1 asks for the key table.
#include "SimSignals.h"

#include <pthread.h>

#include <csignal>

namespace readersim {

namespace {

sigset_t Signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

void TakeEndSignals() {
  const sigset_t set = Signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WaitForEnd(const std::function<void()>& AOnKeyTable) {
  const sigset_t set = Signals();
  int sig = 0;
  while (sigwait(&set, &sig) == 0 && sig == SIGUSR1) AOnKeyTable();
}

}  // namespace readersim
