// Runs a fuzz target without libFuzzer: every file of the folders named on
// the command line (its seed corpus and its kept crashes), each passed once
// to the target. A normal build registers it with ctest, so every input that
// once crashed a target stays a regression test. Names starting with "." are
// skipped (the placeholder that keeps an empty folder in git).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize);

namespace {

namespace fs = std::filesystem;

// The files of AFolder in name order; false when it cannot be read.
bool InputsOf(const fs::path& AFolder, std::vector<fs::path>& VFiles) {
  std::error_code ec;
  for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename().string().front() != '.') VFiles.push_back(it->path());
  if (ec) std::fprintf(stderr, "%s: %s\n", AFolder.c_str(), ec.message().c_str());
  std::sort(VFiles.begin(), VFiles.end());
  return !ec;
}

bool Replay(const fs::path& AFile) {
  std::ifstream oIn(AFile, std::ios::binary);
  std::vector<uint8_t> aData((std::istreambuf_iterator<char>(oIn)), std::istreambuf_iterator<char>());
  if (oIn.bad()) {
    std::fprintf(stderr, "%s: cannot be read\n", AFile.c_str());
    return false;
  }
  // Named before the run, so that the log shows which input brought a crash.
  std::printf("%s (%zu bytes)\n", AFile.c_str(), aData.size());
  std::fflush(stdout);
  // libFuzzer never passes a null pointer, not even for an empty input.
  static const uint8_t kNone = 0;
  LLVMFuzzerTestOneInput(aData.empty() ? &kNone : aData.data(), aData.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> aFiles;
    if (!InputsOf(argv[i], aFiles)) return 1;
    for (const fs::path& oFile : aFiles)
      if (!Replay(oFile)) return 1;
  }
  return 0;
}
