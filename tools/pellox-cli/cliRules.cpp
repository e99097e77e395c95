#include "cliRules.h"

#include <array>

#include "MainLogic.h"
#include "uAppDoc.h"

namespace {

// The document's update bracket, closed also when an exception passes.
class TDocUpdate {
public:
  explicit TDocUpdate(TAppDoc& ADoc) : m_oDoc(ADoc) { m_oDoc.BeginUpdate(); }
  ~TDocUpdate() { m_oDoc.EndUpdate(); }
  TDocUpdate(const TDocUpdate&) = delete;
  TDocUpdate& operator=(const TDocUpdate&) = delete;

private:
  TAppDoc& m_oDoc;
};

}  // namespace

TOutFormat GetOutFormat(const TAppDoc& ADoc) {
  const TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr) return {};
  return {r->FMode, r->FNoParity, r->FUid1K, r->FUidUL};
}

void SetOutFormat(TAppDoc& ADoc, const TOutFormat& AFormat) {
  TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr) return;
  TDocUpdate bracket(ADoc);
  if (GetOutFormat(ADoc) == AFormat) return;
  r->FMode = AFormat.m_nMode;
  r->FNoParity = AFormat.m_fNoParity;
  r->FUid1K = AFormat.m_nUid1K;
  r->FUidUL = AFormat.m_nUidUL;
  ADoc.SetRdIntfChanged();
  ADoc.SetModifyed(true);
}

bool IsOldVersion(const TAppDoc& ADoc) {
  if (ADoc.RdModel() != rd_LanyxK1) return false;
  const auto* r = dynamic_cast<const TLanyxK1Intf*>(ADoc.RdIntf());
  return r != nullptr && r->m_fOldVersion;
}

void SetRdState(TAppDoc& ADoc, int AState) {
  TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr || r->FState == AState) return;
  r->FState = AState;
  ADoc.SetRdIntfChanged();
}

void SetOldVersion(TAppDoc& ADoc, TRdModel AReaderModel, bool AOldFirmware) {
  if (AReaderModel != rd_LanyxK1 || ADoc.RdModel() != rd_LanyxK1) return;
  if (auto* r = dynamic_cast<TLanyxK1Intf*>(ADoc.RdIntf())) r->m_fOldVersion = AOldFirmware;
}

void ApplyReadConfig(TAppDoc& ADoc, int AState, const TOutFormat& ARead) {
  const uint32_t docUid1K = GetOutFormat(ADoc).m_nUid1K;
  TDocUpdate bracket(ADoc);
  SetRdState(ADoc, AState);
  const TReadUidResult uid = MergeReadUid(IsOldVersion(ADoc), ARead.m_nUid1K, ARead.m_nUidUL, docUid1K);
  ADoc.SetChangeFormat(uid.m_fChangeFormat);
  TOutFormat f = ARead;
  f.m_nUid1K = uid.m_nUid1K;
  SetOutFormat(ADoc, f);
}

TOutFormat WriteFormat(const TAppDoc& ADoc) {
  TOutFormat f = GetOutFormat(ADoc);
  UidForWrite(IsOldVersion(ADoc), ADoc.ChangeFormat(), f.m_nUid1K, f.m_nUidUL);
  return f;
}

std::string WorkModeName(int AMode) {
  static const std::array<const char*, 9> kItems = {
      "Factory settings", "Wiegand 26",         "Wiegand 34",       "Wiegand 42",       "Wiegand (full)",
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
