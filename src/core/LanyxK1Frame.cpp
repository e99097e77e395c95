#include "LanyxK1Frame.h"

#include <algorithm>

#include "uErrors.h"

namespace {

constexpr int MAX_PAYLOAD = 255 - FRAME_OVERHEAD;

}  // namespace

TBytes BuildFrame(uint8_t ACmd, uint8_t ASeq, const TBytes& AData) {
  PELLOX_ASSERT(AData.size() <= MAX_PAYLOAD);
  const size_t len = AData.size() + FRAME_OVERHEAD;
  TBytes frame(len);
  frame[0] = FRAME_START;
  frame[1] = ASeq;
  frame[2] = static_cast<uint8_t>(len);
  frame[3] = ACmd;
  std::copy(AData.begin(), AData.end(), frame.begin() + 4);
  uint16_t sum = 0;
  for (size_t i = 0; i < len - 2; ++i) sum = static_cast<uint16_t>(sum + frame[i]);
  frame[len - 2] = static_cast<uint8_t>(sum);
  frame[len - 1] = static_cast<uint8_t>(sum >> 8);
  return frame;
}

void ParseFrame(const uint8_t* ABuf, int ACount, TBytes& VPayload, uint8_t& VSeq, uint8_t& VCmd) {
  VPayload.clear();
  if (!ABuf || ACount < FRAME_OVERHEAD || ABuf[0] != FRAME_START) return;
  VSeq = ABuf[1];
  VCmd = ABuf[3];
  const int len = ABuf[2];
  // A length below the frame's overhead or beyond the bytes at hand holds no payload.
  if (len < FRAME_OVERHEAD || len > ACount) return;
  uint16_t sum = 0;
  for (int i = 0; i < len - 2; ++i) sum = static_cast<uint16_t>(sum + ABuf[i]);
  if (sum != (ABuf[len - 2] | ABuf[len - 1] << 8)) return;
  VPayload.assign(ABuf + 4, ABuf + len - 2);
}
