// ScanStr over arbitrary input and formats: it may store values or raise
// EConvertError, nothing else. The first byte picks one of the program's own
// formats, or says that the data holds a format, a zero byte and the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "uErrors.h"
#include "uUtils.h"

namespace {

constexpr size_t kMaxSlots = 8;

struct TSlots {
  int32_t n[kMaxSlots] = {};
  double f[kMaxSlots] = {};
  std::string s[kMaxSlots];
};

// The slots that the format's conversions ask for, in order; the scan never
// reaches a conversion behind a "%" with another letter, so the walk stops there.
std::vector<TScanSlot> SlotsFor(const std::string& AFormat, TSlots& VSlots) {
  std::vector<TScanSlot> slots;
  for (size_t i = 0; i + 1 < AFormat.size() && slots.size() < kMaxSlots; ++i) {
    if (AFormat[i] != '%') continue;
    const size_t k = slots.size();
    switch (AFormat[++i] | 0x20) {
      case 'd':
      case 'x': slots.emplace_back(&VSlots.n[k]); break;
      case 'f': slots.emplace_back(&VSlots.f[k]); break;
      case 's': slots.emplace_back(&VSlots.s[k]); break;
      default: return slots;
    }
  }
  return slots;
}

int Scan(const std::string& AInput, const std::string& AFormat, const std::vector<TScanSlot>& ASlots) {
  // ScanStr takes an initializer list; the slot count picks one of that length.
  const TScanSlot* s = ASlots.data();
  switch (ASlots.size()) {
    case 0: return ScanStr(AInput, AFormat, {});
    case 1: return ScanStr(AInput, AFormat, {s[0]});
    case 2: return ScanStr(AInput, AFormat, {s[0], s[1]});
    case 3: return ScanStr(AInput, AFormat, {s[0], s[1], s[2]});
    case 4: return ScanStr(AInput, AFormat, {s[0], s[1], s[2], s[3]});
    case 5: return ScanStr(AInput, AFormat, {s[0], s[1], s[2], s[3], s[4]});
    case 6: return ScanStr(AInput, AFormat, {s[0], s[1], s[2], s[3], s[4], s[5]});
    case 7: return ScanStr(AInput, AFormat, {s[0], s[1], s[2], s[3], s[4], s[5], s[6]});
    default: return ScanStr(AInput, AFormat, {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  static const char* const kFormats[] = {"%d.%d.%d.%d", "%d.%d", "[%d,%d,%d,%d]", "%x.%x.%x.%x.%x.%x"};
  const std::string data(reinterpret_cast<const char*>(AData) + 1, ASize - 1);
  std::string format, input;
  if (AData[0] < 4) {
    format = kFormats[AData[0]];
    input = data;
  } else {
    const size_t zero = data.find('\0');
    format = data.substr(0, zero);
    input = zero == std::string::npos ? std::string() : data.substr(zero + 1);
  }
  TSlots storage;
  const std::vector<TScanSlot> slots = SlotsFor(format, storage);
  try {
    const int stored = Scan(input, format, slots);
    if (stored < 0 || static_cast<size_t>(stored) > slots.size()) __builtin_trap();
  } catch (const EConvertError&) {}
  return 0;
}
