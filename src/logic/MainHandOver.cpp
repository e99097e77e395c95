#include "MainHandOver.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "osCodePage.h"

THandOver EncodeHandOver(const std::string& APath, size_t AMaxBytes) {
  THandOver request;
  std::array<char16_t, COPYDATA_PATH_UNITS> units{};  // empty: only come to the front
  const std::u16string path = OsUtf8ToUtf16(APath);
  if (OsUtf16ToUtf8(path) == APath && path.size() < units.size()) {
    std::copy(path.begin(), path.end(), units.begin());
    request.m_sBlock.assign(reinterpret_cast<const char*>(units.data()), sizeof units);
  } else {
    // Bytes that are no UTF-8 would come out as other characters, and a path
    // cut to the block would open another file: these go as they are.
    request.m_nKind = COPYDATA_OPEN_DOC_BYTES;
    request.m_fWhole = APath.size() <= AMaxBytes;
    if (request.m_fWhole) request.m_sBlock = APath;
  }
  return request;
}

std::optional<std::string> DecodeHandOver(uintptr_t AKind, std::string_view ABlock) {
  if (AKind == COPYDATA_OPEN_DOC && ABlock.size() >= COPYDATA_PATH_UNITS * sizeof(char16_t)) {
    std::array<char16_t, COPYDATA_PATH_UNITS> units;
    std::memcpy(units.data(), ABlock.data(), sizeof units);
    const auto end = std::find(units.begin(), units.end(), u'\0');
    return OsUtf16ToUtf8(std::u16string_view(units.data(), static_cast<size_t>(end - units.begin())));
  }
  if (AKind == COPYDATA_OPEN_DOC_BYTES) {
    // No file name holds a zero: such a request names no file.
    if (ABlock.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(ABlock);
  }
  return std::nullopt;
}
