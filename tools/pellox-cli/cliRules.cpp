#include "cliRules.h"

#include "cliLanguage.h"

std::string WorkModeName(int AMode) {
  const int i = WorkModeToIndex(AMode);
  if (i < 0) return {};
  // The item of the window's work-mode list, as the language names it.
  return FormText("TfmMain-cbWorkMode-Items.Strings(" + std::to_string(i) + ")", WorkModes[i].m_sCaption);
}

std::vector<TUidOption> UidPageOptions(TUidPage APage, bool AOldVersion) {
  std::vector<TUidOption> a;
  for (const TUidOption& o : UidOptions)
    if (o.m_nPage == APage && UidOptionShown(o, AOldVersion)) a.push_back(o);
  return a;
}
