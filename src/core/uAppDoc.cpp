#include "uAppDoc.h"

#include "LanyxK1.h"
#include "osAtomicFile.h"
#include "uErrors.h"
#include "uMemXml.h"
#include "uUtils.h"

const std::array<const char*, 4> RdModelKeys = {"", "lanyxk1", "pv2k", "pv3k"};

TRdModel RdModelFromKey(const std::string& AKey) {
  for (TRdModel model : {rd_LanyxK1, rd_Parvel2K, rd_Parvel3K})
    if (SameXmlName(AKey, RdModelKeys[model])) return model;
  return rd_Undef;
}

// ---- records ----

namespace {

constexpr TMifKey kTransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsModel(TRdModel AModel) { return AModel >= rd_Undef && AModel <= rd_Parvel3K; }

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

bool IsTransportKey(const TMifKey& AKey) { return AKey == kTransportKey; }

bool HoldsOnlyTransportKey(const TRdMfKeys& AKeys) {
  for (const auto& row : AKeys)
    for (const TMifKey& key : row)
      if (!IsTransportKey(key)) return false;
  return true;
}

std::unique_ptr<TADBaseIntf> CreateRdIntf(TRdModel AModel) {
  switch (AModel) {
    case rd_LanyxK1: return std::make_unique<TLanyxK1Intf>();
    case rd_Parvel2K: return std::make_unique<TParvel2KIntf>();
    case rd_Parvel3K: return std::make_unique<TParvel3KIntf>();
    default: return nullptr;
  }
}

// ---- the file format ----

namespace {

constexpr const char* kDocPath = "Pellox\\AppDoc";

// "%d.%d" with major 1; anything else is a foreign version.
bool IsVersion1(const std::string& AText) {
  int32_t major = 0, minor = 0;
  try {
    return ScanStr(AText, "%d.%d", {&major, &minor}) == 2 && major == 1;
  } catch (const EConvertError&) {
    return false;
  }
}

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

void WriteRecord(TMXNode& AModelNode, const TADBaseIntf& AIntf, TDocKeys AKeys) {
  AModelNode.SetNodeAttr("state", std::to_string(AIntf.FState));
  AModelNode.SetNodeAttr("mode", std::to_string(AIntf.FMode));
  AModelNode.SetNodeAttr("noParity", XmlBoolToStr(AIntf.FNoParity));
  AModelNode.SetNodeAttr("uid1k", std::to_string(static_cast<int32_t>(AIntf.FUid1K)));
  AModelNode.SetNodeAttr("uidul", std::to_string(static_cast<int32_t>(AIntf.FUidUL)));
  if (AKeys == dk_Keep) return;

  TMXNode* key = AModelNode.ChildNodes().FindNode("key", true);
  key->SetNodeAttr("num", KeyToHex(AIntf.FMfKey));
  key->SetNodeAttr("block", std::to_string(AIntf.FKeyBlock));

  TMXNode* keys = AModelNode.ChildNodes().FindNode("RdKeys", true);
  keys->ClearNodes();
  keys->SetNodeAttr("written", XmlBoolToStr(AIntf.m_fRdKeyWritten));
  int number = 0;
  for (const auto& row : AIntf.m_aRdKeys)
    for (const TMifKey& k : row) keys->AddNode("Item" + std::to_string(++number))->SetNodeText(KeyToHex(k));
}

void ReadRecord(const TMXNode& AModelNode, TADBaseIntf& VIntf) {
  // "state" is not read: it is the reader's, not the document's.
  ReadInt(AModelNode, "mode", VIntf.FMode);
  ReadBool(AModelNode, "noParity", VIntf.FNoParity);
  ReadUInt(AModelNode, "uid1k", VIntf.FUid1K);
  ReadUInt(AModelNode, "uidul", VIntf.FUidUL);

  if (const TMXNode* key = AModelNode.ChildNodes().GetNodeByName("key")) {
    ReadInt(*key, "block", VIntf.FKeyBlock);
    HexToKey(key->GetNodeAttr("num"), VIntf.FMfKey);
  }
  if (const TMXNode* keys = AModelNode.ChildNodes().GetNodeByName("RdKeys")) {
    VIntf.m_fRdKeyWritten = XmlStrToBool(keys->GetNodeAttr("written"), false);
    // By position, whatever the names.
    const TMXNodeList& items = keys->ChildNodes();
    for (int i = 0; i < items.Count() && i < 32; ++i)
      HexToKey(items.GetNode(i)->GetNodeText(), VIntf.m_aRdKeys[i / 16][i % 16]);
  }
}

}  // namespace

// ---- the document ----

TAppDoc::TAppDoc() = default;
TAppDoc::~TAppDoc() = default;

void TAppDoc::BeginUpdate() { ++m_nUpdate; }

void TAppDoc::EndUpdate() {
  PELLOX_ASSERT(m_nUpdate > 0);
  if (--m_nUpdate == 0 && m_fChanged) {
    m_fChanged = false;
    if (FOnChange) FOnChange(*this);
  }
}

void TAppDoc::Reset() {
  m_fFileHeldDoc = false;
  m_fFileDamaged = false;
  m_oIntf.reset();
  FRdModel = rd_Undef;
  FPort = DOC_PORT_AUTO;
  FChangeFormat = false;
}

void TAppDoc::New(TRdModel AModel) {
  PELLOX_ASSERT(IsModel(AModel));
  WithUpdate(*this, [&] {
    FFileName.clear();
    Reset();
    PELLOX_ASSERT(!m_oIntf);
    m_oIntf = CreateRdIntf(AModel);
    if (m_oIntf) m_oIntf->Clear();
    FRdModel = AModel;
    m_fModifyed = false;
    m_fOpened = true;
    m_fChanged = true;
  });
}

void TAppDoc::Open() {
  WithUpdate(*this, [&] {
    Close();
    Reset();
    if (OsFileExists(FFileName)) ReadFile();
    m_fModifyed = false;
    m_fOpened = true;
    m_fChanged = true;
  });
}

void TAppDoc::ReadFile() {
  TMemXml xml(FFileName);
  m_fFileDamaged = xml.Damaged();
  const TMXNode* doc = xml.RootNode().ChildNodes().FindNode(kDocPath, false);
  if (!doc || !IsVersion1(doc->GetNodeAttr("version"))) return;
  m_fFileHeldDoc = true;
  FPort = doc->GetNodeAttr("port");
  FChangeFormat = XmlStrToBool(doc->GetNodeAttr("outFormat"), false);
  const TRdModel model = RdModelFromKey(doc->GetNodeAttr("model"));
  if (model == rd_Undef) return;
  PELLOX_ASSERT(!m_oIntf);
  m_oIntf = CreateRdIntf(model);
  m_oIntf->Clear();
  FRdModel = model;
  if (const TMXNode* node = doc->ChildNodes().GetNodeByName(RdModelKeys[model])) ReadRecord(*node, *m_oIntf);
}

void TAppDoc::WriteFile(const std::string& AFileName, TDocKeys AKeys) const {
  TMemXml xml(AFileName);
  TMXNode& root = xml.RootNode();
  if (!root.AttrExists("version")) root.SetNodeAttr("version", "1.0");
  if (!root.AttrExists("encoding")) root.SetNodeAttr("encoding", "windows-1251");

  TMXNode* doc = root.ChildNodes().FindNode(kDocPath, true);
  PELLOX_ASSERT(doc != nullptr);
  if (!IsVersion1(doc->GetNodeAttr("version"))) {
    doc->ClearNodes();
    doc->SetNodeAttr("version", "1.0");
  }
  doc->SetNodeAttr("port", FPort);
  doc->SetNodeAttr("outFormat", XmlBoolToStr(FChangeFormat));
  doc->SetNodeAttr("model", RdModelKeys[FRdModel]);
  if (FRdModel != rd_Undef) {
    PELLOX_ASSERT(m_oIntf != nullptr);
    // Other models' elements stay as they are in the file.
    WriteRecord(*doc->ChildNodes().FindNode(RdModelKeys[FRdModel], true), *m_oIntf, AKeys);
  }
  xml.UpdateFile();
}

void TAppDoc::Save() {
  WithUpdate(*this, [&] {
    if (!m_fModifyed) return;
    WriteFile(FFileName, dk_Write);
    m_fModifyed = false;
    m_fChanged = true;
  });
}

void TAppDoc::SaveAs(const std::string& AFileName, TDocKeys AKeys) {
  WithUpdate(*this, [&] {
    WriteFile(AFileName, AKeys);
    FFileName = AFileName;
    m_fModifyed = false;
    m_fChanged = true;
  });
}

void TAppDoc::Close() {
  WithUpdate(*this, [&] {
    if (!m_fOpened) return;
    m_fOpened = false;
    m_fModifyed = false;
    m_fChanged = true;
  });
}

void TAppDoc::SetModifyed(bool AValue) {
  WithUpdate(*this, [&] {
    if (m_fModifyed == AValue) return;
    m_fModifyed = AValue;
    m_fChanged = true;
  });
}

void TAppDoc::SetPort(const std::string& APort) {
  WithUpdate(*this, [&] {
    if (FPort == APort) return;
    FPort = APort;
    m_fModifyed = true;
    m_fChanged = true;
  });
}

void TAppDoc::SetChangeFormat(bool AValue) {
  WithUpdate(*this, [&] {
    if (FChangeFormat == AValue) return;
    FChangeFormat = AValue;
    m_fModifyed = true;
    m_fChanged = true;
  });
}

void TAppDoc::SetRdModel(TRdModel AModel) {
  WithUpdate(*this, [&] {
    if (AModel == FRdModel || !IsModel(AModel)) return;
    std::unique_ptr<TADBaseIntf> intf = CreateRdIntf(AModel);
    if (intf) {
      if (m_oIntf)
        intf->AssignSettings(*m_oIntf);
      else
        intf->Clear();
    }
    m_oIntf = std::move(intf);
    FRdModel = AModel;
    m_fModifyed = true;
    m_fChanged = true;
  });
}

void TAppDoc::SetRdIntfChanged() {
  if (m_fChanged) return;
  WithUpdate(*this, [&] {
    m_fChanged = true;
    m_fModifyed = true;
  });
}
