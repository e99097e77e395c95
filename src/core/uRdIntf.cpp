#include "uRdIntf.h"

#include "uMemXml.h"
#include "uUtils.h"

namespace {

constexpr TMifKey kTransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

TADBaseIntf::TADBaseIntf() { TADBaseIntf::Clear(); }

void TADBaseIntf::Clear() {
  FState = -1;
  FMode = 0;
  FNoParity = false;
  FMfKey = kTransportKey;
  FKeyBlock = 0;
  FUid1K = 0;
  FUidUL = 0;
  for (auto& row : m_aRdKeys) row.fill(kTransportKey);
}

void TADBaseIntf::AssignSettings(const TADBaseIntf& AOld) {
  FState = -1;
  FMode = AOld.FMode;
  FNoParity = AOld.FNoParity;
  FMfKey = AOld.FMfKey;
  FKeyBlock = AOld.FKeyBlock;
  FUid1K = AOld.FUid1K;
  FUidUL = AOld.FUidUL;
  m_aRdKeys = AOld.m_aRdKeys;
  m_fRdKeyWritten = AOld.m_fRdKeyWritten;
}

void TLanyxK1Intf::Clear() {
  m_fOldVersion = false;
  TADBaseIntf::Clear();
}

bool TLanyxK1Intf::SetOldVersion(bool AOldFirmware) {
  if (m_fOldVersion == AOldFirmware) return false;
  m_fOldVersion = AOldFirmware;
  return true;
}

bool IsTransportKey(const TMifKey& AKey) { return AKey == kTransportKey; }

bool HoldsOnlyTransportKey(const TRdMfKeys& AKeys) {
  for (const auto& row : AKeys)
    for (const TMifKey& key : row)
      if (!IsTransportKey(key)) return false;
  return true;
}

// ---- the record's element of a document file ----

namespace {

void ReadInt(const TMXNode& ANode, const char* AAttr, int32_t& VValue) {
  int32_t v;
  if (XmlStrToInt(ANode.GetNodeAttr(AAttr), v)) VValue = v;
}

void ReadUInt(const TMXNode& ANode, const char* AAttr, uint32_t& VValue) {
  int32_t v;
  if (XmlStrToInt(ANode.GetNodeAttr(AAttr), v)) VValue = static_cast<uint32_t>(v);
}

void ReadBool(const TMXNode& ANode, const char* AAttr, bool& VValue) {
  VValue = XmlStrToBool(ANode.GetNodeAttr(AAttr), VValue);
}

}  // namespace

void TADBaseIntf::WriteNode(TMXNode& AModelNode, TDocKeys AKeys) const {
  AModelNode.SetNodeAttr("state", std::to_string(FState));
  AModelNode.SetNodeAttr("mode", std::to_string(FMode));
  AModelNode.SetNodeAttr("noParity", XmlBoolToStr(FNoParity));
  AModelNode.SetNodeAttr("uid1k", std::to_string(static_cast<int32_t>(FUid1K)));
  AModelNode.SetNodeAttr("uidul", std::to_string(static_cast<int32_t>(FUidUL)));
  if (AKeys == dk_Keep) return;

  TMXNode* key = AModelNode.ChildNodes().FindNode("key", true);
  key->SetNodeAttr("num", KeyToHex(FMfKey));
  key->SetNodeAttr("block", std::to_string(FKeyBlock));

  TMXNode* keys = AModelNode.ChildNodes().FindNode("RdKeys", true);
  keys->ClearNodes();
  keys->SetNodeAttr("written", XmlBoolToStr(m_fRdKeyWritten));
  int number = 0;
  for (const auto& row : m_aRdKeys)
    for (const TMifKey& k : row) keys->AddNode("Item" + std::to_string(++number))->SetNodeText(KeyToHex(k));
}

void TADBaseIntf::ReadNode(const TMXNode& AModelNode) {
  // "state" is not read: it is the reader's, not the document's.
  ReadInt(AModelNode, "mode", FMode);
  ReadBool(AModelNode, "noParity", FNoParity);
  ReadUInt(AModelNode, "uid1k", FUid1K);
  ReadUInt(AModelNode, "uidul", FUidUL);

  if (const TMXNode* key = AModelNode.ChildNodes().GetNodeByName("key")) {
    ReadInt(*key, "block", FKeyBlock);
    HexToKey(key->GetNodeAttr("num"), FMfKey);
  }
  if (const TMXNode* keys = AModelNode.ChildNodes().GetNodeByName("RdKeys")) {
    m_fRdKeyWritten = XmlStrToBool(keys->GetNodeAttr("written"), false);
    // By position, whatever the names.
    const TMXNodeList& items = keys->ChildNodes();
    for (int i = 0; i < items.Count() && i < 32; ++i)
      HexToKey(items.GetNode(i)->GetNodeText(), m_aRdKeys[i / 16][i % 16]);
  }
}
