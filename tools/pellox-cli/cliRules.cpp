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

std::vector<TOptionBit> Uid4Options(bool AOldVersion) {
  std::vector<TOptionBit> a;
  if (AOldVersion)
    a.push_back({"chk1kTeil", "0/1 head <-> teil", 0x01});
  else
    a.push_back({"chkUid4ChangeOrder", "Change the key number order", 0x02});
  a.push_back({"chk1kCS", "CS", 0x08});
  a.push_back({"lab1kOffs", "Start byte:", UID_OFFS_MASK});
  a.push_back({"chk1kDS", "Do not insert 0x01", 0x80});
  return a;
}

std::vector<TOptionBit> Uid7Options() {
  return {
      {"chkULTeil", "0/1 head <-> teil", 0x01},
      {"chkULReverseLo", "Expand lower part code, UL", 0x02},
      {"chkULReverseHi", "Expand upper part code, UL", 0x04},
      {"chkULCS", "CS", 0x08},
      {"labULOffs", "Start byte:", UID_OFFS_MASK},
      {"chkULDS", "Do not insert 0x01", 0x80},
  };
}

TOptionBit WgLimitOption() { return {"chkWG", "Limit the dimension of TM with the dimension of WG", 0x01}; }
