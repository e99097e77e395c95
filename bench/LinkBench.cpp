// The reader link against the paced virtual reader (9600 baud, 10 bits a
// byte: one start, eight data and one stop bit). Each benchmark reports its
// time over the wire time of the bytes it moves ("ratio"), or its CPU share.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LanyxK1.h"
#include "ReaderSim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double BITS_PER_BYTE = 10;  // one stop bit
constexpr double WireMs(double ABytes) { return ABytes * BITS_PER_BYTE * 1000 / 9600; }

// Runs AStep once per iteration under manual timing; reports the mean time
// over AWireMs.
template <typename F>
void TimeAgainstWire(benchmark::State& AState, double AWireMs, F AStep) {
  const double mean = TimedMean(AState, AStep);
  AState.counters["wire_ms"] = AWireMs;
  AState.counters["ratio"] = mean * 1000 / AWireMs;
}

// Request 02 s 07 2A 00 cs cs (7 bytes) and answer of 4 data bytes (11 bytes).
void BM_ReadConfigExchange(benchmark::State& AState) {
  TReaders readers;
  if (OpenReaderPort(readers.Add({}), 1, false) < 0) return AState.SkipWithError("open failed");
  int state, mode;
  bool noParity;
  uint32_t u4, u7;
  TimeAgainstWire(AState, WireMs(7 + 11), [&] {
    if (RdReadConfig(state, mode, noParity, u4, u7) != 0) AState.SkipWithError("read failed");
  });
}
BENCHMARK(BM_ReadConfigExchange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// 32 requests of 14 bytes, each answered by 7 bytes.
void BM_WriteKeyTable(benchmark::State& AState) {
  TReaders readers;
  if (OpenReaderPort(readers.Add({}), 1, false) < 0) return AState.SkipWithError("open failed");
  const TMifKey key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TimeAgainstWire(AState, WireMs(32 * (14 + 7)), [&] {
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < 16; ++i)
        if (RdWriteKey(i, row == 1, key) != 0) AState.SkipWithError("write failed");
  });
}
BENCHMARK(BM_WriteKeyTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double ProcessCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// 3 x 1000 ms waiting for a reader that never answers. The CPU time is the
// whole process's: the port library's reader thread and the idle reader included.
void BM_SilentReaderWaitCpu(benchmark::State& AState) {
  TReaders readers;
  readersim::TReaderSimOptions silent;
  silent.m_fSilent = true;
  if (OpenReaderPort(readers.Add(silent), 1, false) < 0) return AState.SkipWithError("open failed");
  double cpu = 0, wall = 0;
  for (auto _ : AState) {
    const double c0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    TBytes answer;
    if (Exchange(0x2A, {0x00}, 3, 1000, answer) != RD_NO_ANSWER) AState.SkipWithError("answered");
    wall += Seconds(Clock::now() - t0);
    cpu += ProcessCpuSeconds() - c0;
  }
  AState.counters["cpu_ms"] = cpu * 1000 / AState.iterations();
  AState.counters["cpu_percent"] = 100 * cpu / wall;
}
BENCHMARK(BM_SilentReaderWaitCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

// ACount ports, silent readers but for the answering one last in the list:
// the probe (7 bytes) and its answer (11 bytes).
void SearchPorts(benchmark::State& AState, int ACount) {
  TReaders readers;
  std::vector<std::string> ports;
  readersim::TReaderSimOptions silent;
  silent.m_fSilent = true;
  for (int i = 0; i < ACount - 1; ++i) ports.push_back(readers.Add(silent));
  ports.push_back(readers.Add({}));
  TimeAgainstWire(AState, WireMs(7 + 11), [&] {
    int index = -1;
    uint32_t value = 0;
    if (FindReaderPort(ports, 1, false, index, value) != 0 || index != ACount - 1) AState.SkipWithError("not found");
  });
}
void BM_Search16Ports(benchmark::State& AState) { SearchPorts(AState, 16); }
BENCHMARK(BM_Search16Ports)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// A multi-port card or many adapters.
void BM_Search32Ports(benchmark::State& AState) { SearchPorts(AState, 32); }
BENCHMARK(BM_Search32Ports)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
