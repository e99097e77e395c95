#include "uMifKeys.h"

#include <cctype>

#include "uUtils.h"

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
    int hi = HexDigitValue(AText[2 * n]), lo = HexDigitValue(AText[2 * n + 1]);
    if (hi < 0 || lo < 0) break;
    VKey[n++] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return n == VKey.size();
}

bool SameKey(const TMifKey& A, const TMifKey& B) { return A == B; }

std::string KeyToDottedHex(const TMifKey& AKey) {
  const std::string hex = KeyToHex(AKey);
  std::string s;
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (i > 0) s += '.';
    s.append(hex, i, 2);
  }
  return s;
}

bool DottedHexToKey(const std::string& AText, TMifKey& VKey) {
  std::string digits;
  for (char c : AText)
    if (c != '.') digits += c;
  TMifKey key{};
  if (digits.size() != 2 * key.size() || !HexToKey(digits, key)) return false;
  VKey = key;
  return true;
}
