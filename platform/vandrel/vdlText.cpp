#include "vdlText.h"

#include <cstdio>

namespace {

void AppendUtf8(std::string& VText, char32_t ACode) {
  if (ACode < 0x80) {
    VText += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    VText += static_cast<char>(0xC0 | (ACode >> 6));
    VText += static_cast<char>(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    VText += static_cast<char>(0xE0 | (ACode >> 12));
    VText += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    VText += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    VText += static_cast<char>(0xF0 | (ACode >> 18));
    VText += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
    VText += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    VText += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

// Decodes one UTF-8 sequence at AText[i]; a broken one gives U+FFFD and one byte.
char32_t NextUtf8(const std::string& AText, size_t& i) {
  auto b = static_cast<unsigned char>(AText[i++]);
  if (b < 0x80)
    return b;
  int nMore = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (nMore < 0)
    return 0xFFFD;
  char32_t c = b & (0x3F >> nMore);
  size_t j = i;
  for (int k = 0; k < nMore; ++k, ++j) {
    if (j >= AText.size() || (static_cast<unsigned char>(AText[j]) & 0xC0) != 0x80)
      return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(AText[j]) & 0x3F);
  }
  i = j;
  return c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? 0xFFFD : c;
}

}  // namespace

std::string VdlUtf16ToUtf8(const char16_t* AText) {
  std::string sText;
  if (!AText)
    return sText;
  for (const char16_t* p = AText; *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(sText, c);
  }
  return sText;
}

bool VdlUtf8ToUtf16(const std::string& AText, char16_t* VField, size_t ACapacity) {
  if (ACapacity == 0)
    return false;
  size_t n = 0;
  for (size_t i = 0; i < AText.size();) {
    char32_t c = NextUtf8(AText, i);
    size_t nUnits = c >= 0x10000 ? 2 : 1;
    if (n + nUnits >= ACapacity) {
      VField[0] = 0;
      return false;
    }
    if (nUnits == 2) {
      VField[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      VField[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      VField[n++] = static_cast<char16_t>(c);
    }
  }
  VField[n] = 0;
  return true;
}

std::string VdlHexBytes(const uint8_t* AData, size_t ACount) {
  static const char aDigits[] = "0123456789ABCDEF";
  std::string sText;
  sText.reserve(ACount * 3);
  for (size_t i = 0; i < ACount; ++i) {
    if (i)
      sText += ' ';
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
