#pragma once
// Assembly of one answer frame from the bytes a port delivers, in pieces of
// any size. No I/O: ReadAnswer fills it from the port, the fuzz target from
// arbitrary chunks.

#include <cstdint>

#include "LanyxK1Frame.h"

class TAnswerAssembler {
public:
  static constexpr int BUF_SIZE = 64;

  // Where the next bytes go, and how many fit (never 0 between calls).
  uint8_t* FreeSpace() { return m_aBuf + m_nCount; }
  int FreeCount() const { return BUF_SIZE - m_nCount; }
  int Count() const { return m_nCount; }

  // Takes AAdded bytes just written to FreeSpace (0: judges again what is
  // held). True when a frame is complete: VPayload is its payload, empty when
  // the frame is invalid (bad checksum, length byte below 6), Seq and Cmd are
  // its bytes, and the bytes behind it stay held for the next call.
  bool Commit(int AAdded, TBytes& VPayload);
  // The sequence and command bytes of the last complete frame.
  uint8_t Seq() const { return m_nSeq; }
  uint8_t Cmd() const { return m_nCmd; }

private:
  void DropFront(int ACount);

  uint8_t m_aBuf[BUF_SIZE] = {};
  int m_nCount = 0;
  uint8_t m_nSeq = 0, m_nCmd = 0;
};
