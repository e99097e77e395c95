// reader-sim: serves the virtual reader on its line (a pseudo-terminal linked
// to PATH, or a COM port on Windows) until told to end; prints the path once
// it is ready. SIGUSR1 (Ctrl+Break on Windows) prints the reader's table of
// Mifare keys on standard error.
#include <cstdio>
#include <exception>
#include <string>

#include "ReaderSim.h"
#include "SimSignals.h"

namespace {

void PrintKeyTable(const readersim::TKeyTable& AKeys) {
  std::string text = "reader-sim: key table\n      Key A              Key B\n";
  char line[64];
  for (int e = 0; e < 16; ++e) {
    int n = std::snprintf(line, sizeof line, "%4d", e + 1);
    for (const auto& row : AKeys) {
      const readersim::TKey& k = row[e];
      n += std::snprintf(line + n, sizeof line - n, "  %02X.%02X.%02X.%02X.%02X.%02X", k[0], k[1], k[2], k[3], k[4],
                         k[5]);
    }
    text += line;
    text += '\n';
  }
  std::fputs(text.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  readersim::TReaderSimOptions opt;
  std::string error;
  if (!readersim::ParseReaderSimArgs(argc, argv, opt, error)) {
    std::fprintf(stderr, "reader-sim: %s\n%s", error.c_str(), readersim::ReaderSimUsage().c_str());
    return 2;
  }
  readersim::TakeEndSignals();
  readersim::TReaderSim sim(opt);
  try {
    sim.Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reader-sim: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", sim.Path().c_str());
  std::fflush(stdout);
  readersim::WaitForEnd([&sim] { PrintKeyTable(sim.Keys()); });
  sim.Stop();
  return 0;
}
