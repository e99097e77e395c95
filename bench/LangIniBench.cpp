// The language reader on files of many sections: reading the text and the
// look-ups a load makes must grow with the file's size, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "uIniLanguage.h"

namespace {

// ASections sections "[Sn]" of one entry each, then the Global section last,
// where a linear search has the longest way to go.
std::string ManySections(int ASections) {
  std::string text;
  for (int i = 0; i < ASections; ++i) text += "[S" + std::to_string(i) + "]\r\nk=v\r\n";
  text += "[Global]\r\nTitle=Many\r\nLangId=0419\r\n";
  return text;
}

void BM_LangReadManySections(benchmark::State& AState) {
  const std::string text = ManySections(static_cast<int>(AState.range(0)));
  for (auto _ : AState) {
    auto ini = TLangIniFile::FromBytes(text);
    benchmark::DoNotOptimize(ini->ReadString("Global", "Title", ""));
    benchmark::DoNotOptimize(ini->ReadString("Global", "LangId", ""));
  }
  AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * static_cast<int64_t>(text.size()));
  AState.counters["sections"] = static_cast<double>(AState.range(0));
}
BENCHMARK(BM_LangReadManySections)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// One look-up of a numbered text in a loaded file of many sections.
void BM_LangLookupInManySections(benchmark::State& AState) {
  auto ini = TLangIniFile::FromBytes(ManySections(static_cast<int>(AState.range(0))));
  for (auto _ : AState) benchmark::DoNotOptimize(ini->ReadString("Global", "LangId", ""));
  AState.counters["sections"] = static_cast<double>(AState.range(0));
}
BENCHMARK(BM_LangLookupInManySections)->Arg(1000)->Arg(200000);

}  // namespace

BENCHMARK_MAIN();
