#include <cctype>

#include "LanyxK1.h"

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string KeyToHex(const TMifKey& AKey) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : AKey) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

bool HexToKey(const std::string& AText, TMifKey& VKey) {
  size_t n = 0;
  while (n < VKey.size() && 2 * n + 1 < AText.size()) {
    int hi = HexDigit(AText[2 * n]), lo = HexDigit(AText[2 * n + 1]);
    if (hi < 0 || lo < 0) break;
    VKey[n++] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return n == VKey.size();
}

bool SameKey(const TMifKey& A, const TMifKey& B) { return A == B; }
