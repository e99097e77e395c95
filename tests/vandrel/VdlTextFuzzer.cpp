// Port names cross between UTF-16 records and UTF-8 paths: any input must
// convert without a fault, and a name that went from UTF-16 to UTF-8 must
// fit a field of as many units again and give the same path.

#include "vdlText.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // As UTF-8 into the 34-unit name field, and back.
  std::string sUtf8(reinterpret_cast<const char*>(AData), ASize);
  char16_t aField[34];
  if (VdlUtf8ToUtf16(sUtf8, aField, 34)) VdlUtf16ToUtf8(aField);

  // As UTF-16 (up to the first zero); unpaired surrogates become U+FFFD.
  std::vector<char16_t> aUnits(ASize / 2 + 1, 0);
  std::memcpy(aUnits.data(), AData, ASize / 2 * 2);
  const std::string sPath = VdlUtf16ToUtf8(aUnits.data());
  std::vector<char16_t> aBack(aUnits.size() + 1);
  if (!VdlUtf8ToUtf16(sPath, aBack.data(), aBack.size())) __builtin_trap();
  if (VdlUtf16ToUtf8(aBack.data()) != sPath) __builtin_trap();
  VdlHexBytes(AData, ASize);
  return 0;
}
