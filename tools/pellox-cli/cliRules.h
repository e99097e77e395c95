#pragma once
// The names the window shows for work modes and the UID option pages; the
// option controls are the window's own table (UidOptions in MainLogic.h), as
// are the document accessors and the read and write rules.

#include <cstdint>
#include <string>
#include <vector>

#include "MainLogic.h"
#include "uAppConst.h"

// The names of the work-mode list in the loaded language; empty for a code
// that the list does not offer.
std::string WorkModeName(int AMode);

// A "UID" page of the window: its component, its built-in caption and the
// field its controls edit.
struct TUidPageText {
  TUidPage m_nPage;
  const char* m_sComponent;
  const char* m_sCaption;
  uint32_t TOutFormat::*m_pField;
};
inline constexpr TUidPageText UidPages[] = {
    {up_Uid1K, "tabUID1K", "UID 4", &TOutFormat::m_nUid1K},
    {up_UidUL, "tabUIDUL", "UID 7", &TOutFormat::m_nUidUL},
};

// The option controls of APage (up_None: those beside the pages) that the
// layout in use shows, in the window's order.
std::vector<TUidOption> UidPageOptions(TUidPage APage, bool AOldVersion);
