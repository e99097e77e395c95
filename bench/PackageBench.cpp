// The installer check of an update package: the peak memory that a large
// installer with a bad signature costs, under the package limit of the
// settings (64 MiB) and under the 512 MiB that was the limit before. Each
// check runs in a child of its own, whose peak resident size is the counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "UpdateFixture.h"
#include "uAppUpdater.h"
#include "uUpdatePackage.h"

namespace {

// The peak resident size in MiB of a child that reads the package's
// installer and checks its signature; a refusal ends the check early.
double CheckPeakMiB(const std::string& APackage, const std::string& APublicKey, uint64_t ALimit) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      if (const auto installer = ReadPackageInstaller(APackage, ".deb", ALimit))
        VerifyInstaller(*installer, APublicKey);
    } catch (...) {}
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// range(0): the installer's size in MiB; range(1): the limit in MiB.
void BM_BadInstallerPeakMemory(benchmark::State& AState) {
  const TSigningKey key;
  const TTempDir dir("pellox-bench-");
  const std::string package = dir.File("package.zip");
  {
    // Zeros deflate to almost nothing: a small download, a large installer.
    const std::string installer(static_cast<size_t>(AState.range(0)) << 20, '\0');
    WriteFile(package, MakeZip({{"setup.deb", installer}, {"setup.deb.sig", std::string(64, 's')}}));
  }
  double peak = 0;
  for (auto _ : AState) peak = CheckPeakMiB(package, key.PublicHex(), static_cast<uint64_t>(AState.range(1)) << 20);
  AState.counters["installer_MiB"] = static_cast<double>(AState.range(0));
  AState.counters["limit_MiB"] = static_cast<double>(AState.range(1));
  AState.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_BadInstallerPeakMemory)
    ->Args({400, 512})
    ->Args({400, UPDATE_PACKAGE_LIMIT >> 20})
    ->Args({60, UPDATE_PACKAGE_LIMIT >> 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
