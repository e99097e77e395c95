// reader-sim: serves the virtual reader on a pseudo-terminal linked to PATH
// until SIGTERM or SIGINT; prints the path once it is ready.
#include <csignal>
#include <cstdio>
#include <exception>

#include "ReaderSim.h"

int main(int argc, char** argv) {
  readersim::TReaderSimOptions opt;
  std::string error;
  if (!readersim::ParseReaderSimArgs(argc, argv, opt, error)) {
    std::fprintf(stderr, "reader-sim: %s\n%s", error.c_str(), readersim::ReaderSimUsage().c_str());
    return 2;
  }
  // Blocked before the serving thread starts, so that only sigwait takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  readersim::TReaderSim sim(opt);
  try {
    sim.Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reader-sim: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", sim.Path().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  sim.Stop();
  return 0;
}
