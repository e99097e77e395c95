#pragma once
// The names the window shows for work modes and option bits; the document
// accessors and the read and write rules are the window's own (MainLogic.h).

#include <cstdint>
#include <string>
#include <vector>

#include "MainLogic.h"
#include "uAppConst.h"

// The names of the work-mode list; empty for a code that the list does not offer.
std::string WorkModeName(int AMode);

// One option bit (or the start-byte field) of a UID page, with its caption.
struct TOptionBit {
  const char* m_sComponent;  // the window's control, e.g. "chk1kCS"
  const char* m_sCaption;
  uint32_t m_nMask;  // UID_OFFS_MASK for the start byte
};
// The controls of the "UID 4" page for the layout in use, in the window's order.
std::vector<TOptionBit> Uid4Options(bool AOldVersion);
// The controls of the "UID 7" page.
std::vector<TOptionBit> Uid7Options();
// "Limit the dimension of TM with the dimension of WG" (outside the pages,
// newer layout only).
TOptionBit WgLimitOption();
