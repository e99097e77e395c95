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
#include "VirtualReaders.h"

class TReaders {
public:
  ~TReaders() { CloseReaderPort(); }

  const std::string& Add(readersim::TReaderSimOptions AOptions) {
    AOptions.m_sLink.clear();
    return m_oReaders.Start(std::move(AOptions), "rd" + std::to_string(m_oReaders.Count())).Path();
  }
  // The pty slave of the reader added as AIndex-th.
  const std::string& Slave(size_t AIndex) const { return m_oReaders.At(AIndex).SlavePath(); }
  // A file in the folder that goes with it.
  std::string File(const std::string& AName) const { return m_oReaders.File(AName); }

private:
  TVirtualReaders m_oReaders{"pellox-bench-"};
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
