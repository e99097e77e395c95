#include "cliRules.h"

std::string WorkModeName(int AMode) {
  const int i = WorkModeToIndex(AMode);
  return i >= 0 ? WorkModes[i].m_sCaption : "";
}

std::vector<TUidOption> UidPageOptions(TUidPage APage, bool AOldVersion) {
  std::vector<TUidOption> a;
  for (const TUidOption& o : UidOptions)
    if (o.m_nPage == APage && UidOptionShown(o, AOldVersion)) a.push_back(o);
  return a;
}
