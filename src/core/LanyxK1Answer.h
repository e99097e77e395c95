#pragma once
// Assembly of one answer frame from the bytes a port delivers, in pieces of
// any size. No I/O: ReadAnswer fills it from the port, the fuzz target from
// arbitrary chunks.

#include <cstdint>

#include "LanyxK1.h"

class TAnswerAssembler {
public:
  static constexpr int BUF_SIZE = 64;

  // Where the next bytes go, and how many fit (never 0 between calls).
  uint8_t* FreeSpace() { return m_aBuf + m_nCount; }
  int FreeCount() const { return BUF_SIZE - m_nCount; }
  int Count() const { return m_nCount; }

  // Takes AAdded bytes just written to FreeSpace. True when a frame is
  // complete: VPayload is its payload, empty when the frame is invalid (bad
  // checksum, length byte below 6), and the buffer starts afresh.
  bool Commit(int AAdded, TBytes& VPayload);

private:
  void DropFront(int ACount);

  uint8_t m_aBuf[BUF_SIZE] = {};
  int m_nCount = 0;
};
