// The manifest reader on arbitrary bytes: it gives true or false or raises
// Exception (a type error, a version part that does not convert), nothing else.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "uAppUpdater.h"
#include "uErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TAppUpdateInfo info;
  info.m_nVersion = 0x0D000001;  // 1.0.13
  try {
    if (ReadUpdateManifest(std::string_view(reinterpret_cast<const char*>(AData), ASize), info) &&
        info.m_sFileUrl.empty())
      __builtin_trap();  // an offer always has a package address
  } catch (const Exception&) {}
  return 0;
}
