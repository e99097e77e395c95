#include "vdlText.h"

#include <cstdio>
#include <cstring>

#include "osCodePage.h"

std::string VdlUtf16ToUtf8(const char16_t* AText) { return AText ? OsUtf16ToUtf8(AText) : std::string(); }

bool VdlUtf8ToUtf16(const std::string& AText, char16_t* VField, size_t ACapacity) {
  if (ACapacity == 0) return false;
  const std::u16string s = OsUtf8ToUtf16(AText);
  if (s.size() >= ACapacity) {
    VField[0] = 0;
    return false;
  }
  s.copy(VField, s.size());
  VField[s.size()] = 0;
  return true;
}

std::string VdlHexBytes(const uint8_t* AData, size_t ACount) {
  static const char aDigits[] = "0123456789ABCDEF";
  std::string sText;
  sText.reserve(ACount * 3);
  for (size_t i = 0; i < ACount; ++i) {
    if (i) sText += ' ';
    sText += aDigits[AData[i] >> 4];
    sText += aDigits[AData[i] & 0xF];
  }
  return sText;
}

std::string VdlHexCode(int32_t ACode) {
  char aBuf[16];
  std::snprintf(aBuf, sizeof aBuf, "0x%08X", static_cast<uint32_t>(ACode));
  return aBuf;
}

std::string VdlSysText(int AErrno) { return std::strerror(AErrno); }
