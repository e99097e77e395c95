#include "LanyxK1Answer.h"

#include <algorithm>
#include <cstring>

#include "uErrors.h"

void TAnswerAssembler::DropFront(int ACount) {
  std::memmove(m_aBuf, m_aBuf + ACount, static_cast<size_t>(m_nCount - ACount));
  m_nCount -= ACount;
}

bool TAnswerAssembler::Commit(int AAdded, TBytes& VPayload) {
  PELLOX_ASSERT(AAdded >= 0 && AAdded <= FreeCount());
  m_nCount += AAdded;
  while (m_nCount > 0) {
    if (m_aBuf[0] != FRAME_START) {
      const uint8_t* start = std::find(m_aBuf, m_aBuf + m_nCount, FRAME_START);
      if (start == m_aBuf + m_nCount) {
        m_nCount = 0;
        return false;
      }
      DropFront(static_cast<int>(start - m_aBuf));
    }
    if (m_nCount >= FRAME_OVERHEAD && m_aBuf[2] <= m_nCount) {
      ParseFrame(m_aBuf, m_nCount, VPayload, m_nSeq, m_nCmd);
      // A length byte below the overhead counts as a whole frame of its own.
      DropFront(std::max<int>(m_aBuf[2], FRAME_OVERHEAD));
      return true;
    }
    if (m_nCount < BUF_SIZE) return false;
    // Full without a frame: the start byte was false; resume at the next one.
    // The bytes from there on may already hold the whole answer, so they are
    // judged again before waiting for more.
    const uint8_t* next = std::find(m_aBuf + 1, m_aBuf + m_nCount, FRAME_START);
    if (next == m_aBuf + m_nCount) {
      m_nCount = 0;
      return false;
    }
    DropFront(static_cast<int>(next - m_aBuf));
  }
  return false;
}
