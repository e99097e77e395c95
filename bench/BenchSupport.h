#pragma once
// What the benchmarks share: paced virtual readers on ptys in a private
// folder, stopped and removed at the end, and manual timing.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LanyxK1.h"
#include "ReaderSim.h"

class TReaders {
public:
  TReaders() {
    const char* tmp = std::getenv("TMPDIR");
    m_sDir = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellox-bench-XXXXXX";
    if (!mkdtemp(m_sDir.data())) std::abort();
  }
  ~TReaders() {
    CloseReaderPort();
    m_aSims.clear();
    for (const std::string& f : m_aFiles) unlink(f.c_str());
    rmdir(m_sDir.c_str());
  }
  TReaders(const TReaders&) = delete;
  TReaders& operator=(const TReaders&) = delete;

  const std::string& Add(readersim::TReaderSimOptions AOptions) {
    AOptions.m_sLink = m_sDir + "/rd" + std::to_string(m_aSims.size());
    m_aSims.push_back(std::make_unique<readersim::TReaderSim>(AOptions));
    m_aSims.back()->Start();
    return m_aSims.back()->Path();
  }
  // The pty slave of the reader added as AIndex-th.
  const std::string& Slave(size_t AIndex) const { return m_aSims.at(AIndex)->SlavePath(); }
  // A file in the folder that goes with it.
  std::string File(const std::string& AName) {
    m_aFiles.push_back(m_sDir + "/" + AName);
    return m_aFiles.back();
  }

private:
  std::string m_sDir;
  std::vector<std::unique_ptr<readersim::TReaderSim>> m_aSims;
  std::vector<std::string> m_aFiles;
};

inline double Seconds(std::chrono::steady_clock::duration A) { return std::chrono::duration<double>(A).count(); }

// Runs AStep once per iteration under manual timing; gives the mean seconds.
template <typename F>
double TimedMean(benchmark::State& AState, F AStep) {
  double total = 0;
  for (auto _ : AState) {
    const auto start = std::chrono::steady_clock::now();
    AStep();
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    total += s;
    AState.SetIterationTime(s);
  }
  return total / static_cast<double>(AState.iterations());
}
