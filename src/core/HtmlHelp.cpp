// The help file's objects as the reader hands them over, and the reader's time limit.
#include "HtmlHelp.h"

#include <algorithm>

namespace {

constexpr uint32_t STREAM_END = 0xFFFFFFFF;

void AppendLength(std::string& VStream, uint32_t ALength) {
  for (int i = 0; i < 4; ++i) VStream += static_cast<char>((ALength >> (8 * i)) & 0xFF);
}

bool TakeLength(std::string_view AStream, size_t& VPos, uint32_t& VLength) {
  if (AStream.size() - VPos < 4) return false;
  VLength = 0;
  for (int i = 0; i < 4; ++i) VLength |= static_cast<uint32_t>(static_cast<uint8_t>(AStream[VPos + i])) << (8 * i);
  VPos += 4;
  return true;
}

}  // namespace

int ReadHelpTimeoutMs(uint64_t AFileSize) {
  return READ_HELP_BASE_MS +
         static_cast<int>(std::min<uint64_t>(AFileSize, MAX_HELP_FILE_BYTES) / READ_HELP_BYTES_PER_MS);
}

void AppendHelpObject(std::string& VStream, std::string_view APath, std::string_view AData) {
  AppendLength(VStream, static_cast<uint32_t>(APath.size()));
  VStream.append(APath);
  AppendLength(VStream, static_cast<uint32_t>(AData.size()));
  VStream.append(AData);
}

void AppendHelpStreamEnd(std::string& VStream) { AppendLength(VStream, STREAM_END); }

bool ParseHelpObjects(std::string_view AStream, THelpObjects& VObjects) {
  VObjects.clear();
  size_t pos = 0;
  for (;;) {
    uint32_t pathLen = 0, dataLen = 0;
    if (!TakeLength(AStream, pos, pathLen)) break;
    if (pathLen == STREAM_END) {
      if (pos == AStream.size()) return true;
      break;
    }
    if (pathLen == 0 || pathLen > MAX_HELP_OBJECT_PATH || AStream.size() - pos < pathLen) break;
    std::string path(AStream.substr(pos, pathLen));
    pos += pathLen;
    if (!TakeLength(AStream, pos, dataLen) || AStream.size() - pos < dataLen) break;
    VObjects.emplace(std::move(path), std::string(AStream.substr(pos, dataLen)));
    pos += dataLen;
  }
  VObjects.clear();
  return false;
}
