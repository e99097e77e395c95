#pragma once
// The frames of the reader protocol: start byte, sequence, length, command,
// payload and a 16-bit sum of the bytes before it, least significant byte first.

#include <cstdint>
#include <vector>

using TBytes = std::vector<uint8_t>;

constexpr uint8_t FRAME_START = 0x02;
constexpr int FRAME_OVERHEAD = 6;  // start, sequence, length, command and the sum

TBytes BuildFrame(uint8_t ACmd, uint8_t ASeq, const TBytes& AData);
// VPayload empty when the bytes hold no valid frame.
void ParseFrame(const uint8_t* ABuf, int ACount, TBytes& VPayload, uint8_t& VSeq, uint8_t& VCmd);
