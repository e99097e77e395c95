#include "cliOutput.h"

#include <cstdio>

#include "LanyxK1.h"
#include "MainLogic.h"
#include "cliApply.h"
#include "cliFormat.h"
#include "cliInventory.h"
#include "cliLanguage.h"
#include "uAppDoc.h"
#include "uUtils.h"

namespace {

// The caption of a control of the main window.
std::string Caption(const std::string& AComponent, const std::string& ADefault) {
  return FormCaption("TfmMain-" + AComponent, ADefault);
}

std::string OptionLines(TUidPage APage, const TOutFormat& AFormat, bool AOldVersion, const std::string& AIndent) {
  std::string s;
  for (const TUidOption& o : UidPageOptions(APage, AOldVersion)) {
    const std::string caption = Caption(o.m_sComponent, o.m_sCaption);
    const int value = UidOptionValue(o, AFormat);
    s += AIndent + (o.m_nMask == UID_OFFS_MASK ? Labelled(caption, std::to_string(value)) : Check(value != 0, caption));
  }
  return s;
}

// A "UID" page: its caption with the value, and its controls indented.
std::string PageLines(const TUidPageText& APage, const TOutFormat& AFormat, bool AOldVersion) {
  return Labelled(Caption(APage.m_sComponent, APage.m_sCaption) + ":", Hex2(AFormat.*APage.m_pField)) +
         OptionLines(APage.m_nPage, AFormat, AOldVersion, "  ");
}

std::string StateLine(int AState) {
  std::string s = RdStateText(AState);
  return AState >= 0 && AState <= 3 ? std::to_string(AState) + " " + s : s;
}

std::string DocumentText(const TCliReport& R) {
  std::string s;
  if (R.m_nModel) s += Labelled(Caption("labRdModel", "Model name:"), RdModelNames[*R.m_nModel]);
  if (R.m_sPort) s += Labelled(Caption("miPort", "Port") + ":", *R.m_sPort);
  if (R.m_nState) s += Labelled(Caption("labRdStateCap", "State:"), StateLine(*R.m_nState));
  if (R.m_oFormat) {
    const TOutFormat& f = *R.m_oFormat;
    std::string mode = std::to_string(f.m_nMode);
    if (const std::string name = WorkModeName(f.m_nMode); !name.empty()) mode += " " + name;
    s += Labelled(Caption("labWorkMode", "Work mode:"), mode);
    s += Check(f.m_fNoParity, Caption("chkNoParity", "No parity"));
    s += OptionLines(up_None, f, R.m_fOldVersion, "");
    if (R.m_fChangeFormat) s += Check(*R.m_fChangeFormat, Caption("chkOutFormat", "Change format"));
    for (const TUidPageText& page : UidPages) s += PageLines(page, f, R.m_fOldVersion);
  }
  if (R.m_aKey) s += Labelled(Caption("labKey", "Key:"), KeyToDottedHex(*R.m_aKey));
  if (R.m_nBlock) s += Labelled(Caption("labBlockN", "Block #:"), std::to_string(*R.m_nBlock));
  if (R.m_aKeys) {
    s += FormCaption("TfmRdKeys", "Reader keys") + ":\n";
    s += "  #   " + PadRight(LoadResString(rsKeyA), KeyToDottedHex({}).size() + 2) + LoadResString(rsKeyB) + "\n";
    for (int i = 0; i < 16; ++i) {
      char num[8];
      std::snprintf(num, sizeof num, "  %-2d  ", i + 1);
      s += num + KeyToDottedHex((*R.m_aKeys)[0][i]) + "  " + KeyToDottedHex((*R.m_aKeys)[1][i]) + "\n";
    }
  }
  if (R.m_fWritten) s += Check(*R.m_fWritten, LoadResString(rsKeysWrittenToReader));
  return s;
}

}  // namespace

namespace {

// A port's line: the port, and for a USB adapter its ids, product, serial
// and stable name after tabs; the product and serial strings are the
// device's own.
std::string PortLine(const TPortDesc& P) {
  if (!P.m_fUsb) return P.m_sPort + "\n";
  return P.m_sPort + "\t" + UsbIdText(P.m_nVendor, P.m_nProduct) + "\t" + LineText(P.m_sProduct) + "\t" +
         LineText(P.m_sSerial) + "\t" + P.m_sById + "\n";
}

}  // namespace

void ReportDocument(const TAppDoc& ADoc, TDocSource ASource, TCliReport& VReport) {
  VReport.m_nView = cv_Document;
  VReport.m_sPort = ADoc.Port();
  VReport.m_nModel = ADoc.RdModel();
  VReport.m_fChangeFormat = ADoc.ChangeFormat();
  VReport.m_oFormat = GetOutFormat(ADoc);
  VReport.m_fOldVersion = IsOldVersion(ADoc);
  const TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr) return;
  if (ASource == dr_Reader) {
    VReport.m_nState = r->FState;
    return;
  }
  VReport.m_aKey = r->FMfKey;
  VReport.m_nBlock = r->FKeyBlock;
  VReport.m_aKeys = r->m_aRdKeys;
  VReport.m_fWritten = r->m_fRdKeyWritten;
}

std::string FormatText(const TCliReport& R) {
  switch (R.m_nView) {
    case cv_None: return {};
    case cv_Ports: {
      std::string s;
      for (const TPortDesc& p : R.m_aPortDescs.value_or(std::vector<TPortDesc>{})) s += PortLine(p);
      return s;
    }
    case cv_Reader:
      return R.m_sPort.value_or("") + "\t" + RdModelNames[R.m_nModel.value_or(rd_Undef)] + "\t" +
             R.m_sVersion.value_or("") + "\n";
    case cv_State: return std::to_string(R.m_nState.value_or(-1)) + "\t" + RdStateText(R.m_nState.value_or(-1)) + "\n";
    case cv_Document: return DocumentText(R);
    case cv_Apply: return ApplySummary(R.m_aApplied.value_or(std::vector<TApplyResult>{})) + "\n";
    case cv_Inventory: return InventorySummary(R.m_aInventory.value_or(std::vector<TInventoryResult>{})) + "\n";
  }
  return {};
}

nlohmann::json FormatJson(const TCliReport& R) {
  nlohmann::json j = nlohmann::json::object();
  if (R.m_aPorts) j["ports"] = *R.m_aPorts;
  if (R.m_aPortDescs) {
    nlohmann::json a = nlohmann::json::array();
    for (const TPortDesc& p : *R.m_aPortDescs) {
      nlohmann::json d{{"port", p.m_sPort}};
      if (p.m_fUsb) d["usb"] = UsbJson(p);
      a.push_back(d);
    }
    j["devices"] = a;
  }
  if (R.m_sPort) j["port"] = *R.m_sPort;
  if (R.m_nModel) j["model"] = RdModelNames[*R.m_nModel];
  if (R.m_sVersion) j["version"] = *R.m_sVersion;
  if (R.m_nState) j["state"] = *R.m_nState;
  if (R.m_oFormat) j.update(FormatFieldsJson(*R.m_oFormat));
  if (R.m_fChangeFormat) j["changeFormat"] = *R.m_fChangeFormat;
  if (R.m_aKey) j["key"] = KeyToHex(*R.m_aKey);
  if (R.m_nBlock) j["block"] = *R.m_nBlock;
  if (R.m_aKeys) {
    for (int row = 0; row < 2; ++row) {
      nlohmann::json a = nlohmann::json::array();
      for (const TMifKey& k : (*R.m_aKeys)[row]) a.push_back(KeyToHex(k));
      j[row == 0 ? "keysA" : "keysB"] = a;
    }
  }
  if (R.m_fWritten) j["written"] = *R.m_fWritten;
  if (R.m_aApplied) j.update(ApplyJson(*R.m_aApplied));
  if (R.m_aInventory) j.update(InventoryJson(*R.m_aInventory));
  return j;
}
