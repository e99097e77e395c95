#pragma once
// The window's accessors of the document's output configuration, as plain
// functions on a TAppDoc, and the names the window shows for work modes and
// option bits; the read and write rules themselves are the window's own
// (MainLogic.h).

#include <cstdint>
#include <string>
#include <vector>

#include "uAppConst.h"

class TAppDoc;

// The four values of the output configuration (GetOutFormat / SetOutFormat).
struct TOutFormat {
  int m_nMode = 0;
  bool m_fNoParity = false;
  uint32_t m_nUid1K = 0;
  uint32_t m_nUidUL = 0;
  bool operator==(const TOutFormat&) const = default;
};

// The document's values; zeros without a record.
TOutFormat GetOutFormat(const TAppDoc& ADoc);
// Stores the values into the record when any differs and marks the document
// modified; nothing without a record.
void SetOutFormat(TAppDoc& ADoc, const TOutFormat& AFormat);
// The document's model is Lanyx-K1 and its record uses the older UID-4 layout.
bool IsOldVersion(const TAppDoc& ADoc);
// Stores a state read from the reader into the record (no record: nothing).
void SetRdState(TAppDoc& ADoc, int AState);
// The firmware generation of a detected Lanyx-K1 selects the layout of the
// UID-4 options of a Lanyx-K1 document; it is neither saved nor a change.
void SetOldVersion(TAppDoc& ADoc, TRdModel AReaderModel, bool AOldFirmware);

// A configuration read from the reader, stored as "Read" stores it: the
// state, "Change format" derived from the reader's UID options, and the
// output format, in one update bracket of the document.
void ApplyReadConfig(TAppDoc& ADoc, int AState, const TOutFormat& ARead);
// What "Write" sends for the document's configuration.
TOutFormat WriteFormat(const TAppDoc& ADoc);

// The names of the work-mode list; empty for a code that the list does not offer.
std::string WorkModeName(int AMode);

// One option bit (or the start-byte field) of a UID page, with its caption.
struct TOptionBit {
  const char* m_sComponent;  // the window's control, e.g. "chk1kCS"
  const char* m_sCaption;
  uint32_t m_nMask;          // UID_OFFS_MASK for the start byte
};
// The controls of the "UID 4" page for the layout in use, in the window's order.
std::vector<TOptionBit> Uid4Options(bool AOldVersion);
// The controls of the "UID 7" page.
std::vector<TOptionBit> Uid7Options();
// "Limit the dimension of TM with the dimension of WG" (outside the pages,
// newer layout only).
TOptionBit WgLimitOption();
