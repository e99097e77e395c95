// Readers behind ser2net (rfc2217:// on loopback) against the same paced
// virtual readers on their ptys: apply with the key table to eight readers
// ("vs_local": the time over that of eight local readers; the aim is 1.1 at
// most), and one configuration read ("extra_ms": the mean time over that of
// the same read on the pty; the aim is 5 ms at most).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LanyxK1.h"
#include "Ser2net.h"
#include "cliApply.h"
#include "uAppDoc.h"
#include "uPortLibrary.h"

namespace {

constexpr int READERS = 8;

// Paced readers, each also behind ser2net.
struct TServedReaders {
  explicit TServedReaders(int ACount) {
    std::vector<std::string> devices;
    for (int i = 0; i < ACount; ++i) {
      m_aLocal.push_back(m_oReaders.Add({}));
      devices.push_back(m_oReaders.Slave(i));
    }
    m_pServer = std::make_unique<TSer2net>(devices, m_oDir.Path());
    for (int i = 0; i < ACount; ++i) m_aNetwork.push_back(m_pServer->Rfc2217(i));
  }
  TReaders m_oReaders;
  TTempDir m_oDir{"pellox-bench-net-"};
  std::unique_ptr<TSer2net> m_pServer;
  std::vector<std::string> m_aLocal, m_aNetwork;
};

std::string MakeDocument(TReaders& AReaders) {
  TAppDoc doc;
  doc.New(rd_Parvel2K);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 16; ++i) doc.RdIntf()->m_aRdKeys[row][i] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, uint8_t(i)};
  const std::string path = AReaders.File("site.rcf");
  doc.SaveAs(path);
  return path;
}

bool Apply(const std::string& ADoc, const std::vector<std::string>& APorts) {
  TCliContext context;
  return CmdApply(context, ADoc, APorts, true, false, false).m_nOutcome == co_Done;
}

double s_nLocalApply = 0, s_nLocalRead = 0;

void BM_ApplyKeysEightLocal(benchmark::State& AState) {
  TPortLibrary library;
  TServedReaders readers(READERS);
  const std::string doc = MakeDocument(readers.m_oReaders);
  s_nLocalApply = TimedMean(AState, [&] {
    if (!Apply(doc, readers.m_aLocal)) AState.SkipWithError("a reader failed");
  });
}
BENCHMARK(BM_ApplyKeysEightLocal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ApplyKeysEightBehindSer2net(benchmark::State& AState) {
  TPortLibrary library;
  TServedReaders readers(READERS);
  const std::string doc = MakeDocument(readers.m_oReaders);
  const double mean = TimedMean(AState, [&] {
    if (!Apply(doc, readers.m_aNetwork)) AState.SkipWithError("a reader failed");
  });
  if (s_nLocalApply > 0) AState.counters["vs_local"] = mean / s_nLocalApply;
}
BENCHMARK(BM_ApplyKeysEightBehindSer2net)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double TimeReads(benchmark::State& AState, const std::string& APort) {
  if (OpenReaderPort(APort, 1, false) < 0) {
    AState.SkipWithError("open failed");
    return 0;
  }
  int state, mode;
  bool noParity;
  uint32_t u4, u7;
  const double mean = TimedMean(AState, [&] {
    if (RdReadConfig(state, mode, noParity, u4, u7) != 0) AState.SkipWithError("read failed");
  });
  CloseReaderPort();
  return mean;
}

void BM_ReadConfigPty(benchmark::State& AState) {
  TPortLibrary library;
  TServedReaders readers(1);
  s_nLocalRead = TimeReads(AState, readers.m_aLocal[0]);
}
BENCHMARK(BM_ReadConfigPty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ReadConfigRfc2217(benchmark::State& AState) {
  TPortLibrary library;
  TServedReaders readers(1);
  const double mean = TimeReads(AState, readers.m_aNetwork[0]);
  if (s_nLocalRead > 0) AState.counters["extra_ms"] = (mean - s_nLocalRead) * 1000;
}
BENCHMARK(BM_ReadConfigRfc2217)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
