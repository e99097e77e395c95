#include "uAppDoc.h"

#include "osAtomicFile.h"
#include "uErrors.h"
#include "uMemXml.h"
#include "uUtils.h"

namespace {

// A model of the table, or none.
bool IsModel(TRdModel AModel) { return AModel == rd_Undef || IsRdModel(AModel); }

}  // namespace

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
  if (const TMXNode* node = doc->ChildNodes().GetNodeByName(RdModelKey(model))) m_oIntf->ReadNode(*node);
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
  doc->SetNodeAttr("model", RdModelKey(FRdModel));
  if (FRdModel != rd_Undef) {
    PELLOX_ASSERT(m_oIntf != nullptr);
    // Other models' elements stay as they are in the file.
    m_oIntf->WriteNode(*doc->ChildNodes().FindNode(RdModelKey(FRdModel), true), AKeys);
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
