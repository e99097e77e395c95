#include "cliRules.h"

#include <array>

std::string WorkModeName(int AMode) {
  static const std::array<const char*, 9> kItems = {
      "Factory settings",   "Wiegand 26",      "Wiegand 34",       "Wiegand 42",       "Wiegand (full)",
      "iButton(emulation)", "iButton(single)", "Lanyx-U(similar)", "Lanyx-U(passive)",
  };
  const int i = WorkModeToIndex(AMode);
  return i >= 0 && i < static_cast<int>(kItems.size()) ? kItems[i] : "";
}

std::vector<TUidOption> UidPageOptions(TUidPage APage, bool AOldVersion) {
  std::vector<TUidOption> a;
  for (const TUidOption& o : UidOptions)
    if (o.m_nPage == APage && UidOptionShown(o, AOldVersion)) a.push_back(o);
  return a;
}
