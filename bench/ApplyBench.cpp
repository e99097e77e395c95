// pellox-cli's apply against paced virtual readers (9600 baud): a document's
// configuration and key table to one reader, to eight at once, and to eight
// one after another the way "write" and "write-keys" do it. Each reports its
// mean time over that of apply to one reader alone ("vs_one"); the aim for
// eight at once is 1.2 at most.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MainLogic.h"
#include "cliApply.h"
#include "cliWrite.h"
#include "cliWriteKeys.h"
#include "uAppDoc.h"
#include "uPortLibrary.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int READERS = 8;

// A Parvel 2K document with a key table in the readers' folder.
std::string MakeDocument(TReaders& AReaders) {
  TAppDoc doc;
  doc.New(rd_Parvel2K);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 16; ++i) doc.RdIntf()->m_aRdKeys[row][i] = {uint8_t(row), uint8_t(i), 0x22, 0x33, 0x44, 0x55};
  const std::string path = AReaders.File("site.rcf");
  doc.SaveAs(path);
  return path;
}

void ApplyAll(benchmark::State& AState, const std::string& ADoc, const std::vector<std::string>& APorts) {
  TCliContext context;
  const TCliReport r = CmdApply(context, ADoc, APorts, true, false, false);
  if (r.m_nOutcome != co_Done) AState.SkipWithError("a reader failed");
}

// The readers one after another, each with a context of its own as two
// separate runs of the tool would have.
void WriteOneByOne(const std::string& ADoc, const std::vector<std::string>& APorts) {
  for (const std::string& port : APorts) {
    {
      TCliContext write;
      CmdWrite(write, port, ADoc);
    }
    TCliContext keys;
    CmdWriteKeys(keys, port, ADoc, false);
  }
}

// apply to one reader alone, measured once (a mean of three) for all the benchmarks.
double OneReaderSeconds() {
  static const double s_nSeconds = [] {
    TReaders readers;
    const std::string doc = MakeDocument(readers);
    const std::vector<std::string> ports = {readers.Add({})};
    constexpr int RUNS = 3;
    const auto start = Clock::now();
    for (int i = 0; i < RUNS; ++i) {
      TCliContext context;
      CmdApply(context, doc, ports, true, false, false);
    }
    return Seconds(Clock::now() - start) / RUNS;
  }();
  return s_nSeconds;
}

template <typename F>
void Bench(benchmark::State& AState, int ACount, F AStep) {
  TPortLibrary library;
  const double one = OneReaderSeconds();
  TReaders readers;
  const std::string doc = MakeDocument(readers);
  std::vector<std::string> ports;
  for (int i = 0; i < ACount; ++i) ports.push_back(readers.Add({}));
  const double mean = TimedMean(AState, [&] { AStep(AState, doc, ports); });
  AState.counters["vs_one"] = mean / one;
}

void BM_ApplyOne(benchmark::State& AState) { Bench(AState, 1, ApplyAll); }
BENCHMARK(BM_ApplyOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplyEightAtOnce(benchmark::State& AState) { Bench(AState, READERS, ApplyAll); }
BENCHMARK(BM_ApplyEightAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteAndWriteKeysEightOneByOne(benchmark::State& AState) {
  Bench(AState, READERS, [](benchmark::State&, const std::string& ADoc, const std::vector<std::string>& APorts) {
    WriteOneByOne(ADoc, APorts);
  });
}
BENCHMARK(BM_WriteAndWriteKeysEightOneByOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
