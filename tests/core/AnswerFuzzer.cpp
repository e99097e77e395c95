// Arbitrary byte chunks through the answer assembly and the frame parser.
// Input: repeated [chunk length byte][chunk bytes]; a chunk larger than the
// free space is taken over several commits, as successive port reads would.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "LanyxK1.h"
#include "LanyxK1Answer.h"

namespace {
void Require(bool ACondition) {
  if (!ACondition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TBytes payload;
  uint8_t seq = 0, cmd = 0;
  ParseFrame(AData, static_cast<int>(ASize > 255 ? 255 : ASize), payload, seq, cmd);
  Require(payload.size() <= 249);

  TAnswerAssembler answer;
  size_t pos = 0;
  while (pos < ASize) {
    size_t chunk = AData[pos++] % 80;
    if (chunk > ASize - pos) chunk = ASize - pos;
    while (chunk > 0) {
      int n = answer.FreeCount();
      Require(n > 0 && n <= TAnswerAssembler::BUF_SIZE);
      if (static_cast<size_t>(n) > chunk) n = static_cast<int>(chunk);
      std::memcpy(answer.FreeSpace(), AData + pos, static_cast<size_t>(n));
      pos += static_cast<size_t>(n);
      chunk -= static_cast<size_t>(n);
      // Every frame that the bytes held complete, each leaving what followed it.
      for (int added = n; answer.Commit(added, payload); added = 0) {
        Require(payload.size() <= TAnswerAssembler::BUF_SIZE - 6);
        Require(answer.Count() <= TAnswerAssembler::BUF_SIZE - 6);
      }
      // Waiting for more: room is left, and what is held starts at a start byte.
      Require(answer.Count() < TAnswerAssembler::BUF_SIZE);
      Require(answer.Count() == 0 || answer.FreeSpace()[-answer.Count()] == 0x02);
    }
  }
  return 0;
}
