#include "cliFacts.h"

#include <cstdio>

#include "MainLogic.h"
#include "cliFormat.h"
#include "cliLanguage.h"
#include "cliRules.h"
#include "uAppDoc.h"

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

}  // namespace

std::string DocumentText(const TReaderFacts& R) {
  std::string s;
  if (R.m_nModel) s += Labelled(Caption("labRdModel", "Model name:"), RdModelName(*R.m_nModel));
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

void ReportDocument(const TAppDoc& ADoc, TDocSource ASource, TReaderFacts& VFacts) {
  VFacts.m_sPort = ADoc.Port();
  VFacts.m_nModel = ADoc.RdModel();
  VFacts.m_fChangeFormat = ADoc.ChangeFormat();
  VFacts.m_oFormat = GetOutFormat(ADoc);
  VFacts.m_fOldVersion = IsOldVersion(ADoc);
  const TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr) return;
  if (ASource == dr_Reader) {
    VFacts.m_nState = r->FState;
    return;
  }
  VFacts.m_aKey = r->FMfKey;
  VFacts.m_nBlock = r->FKeyBlock;
  VFacts.m_aKeys = r->m_aRdKeys;
  VFacts.m_fWritten = r->m_fRdKeyWritten;
}

nlohmann::json FactsJson(const TReaderFacts& R) {
  nlohmann::json j = nlohmann::json::object();
  if (R.m_sPort) j["port"] = *R.m_sPort;
  if (R.m_nModel) j["model"] = RdModelName(*R.m_nModel);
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
  return j;
}

TCliReport FactsReport(const TReaderFacts& AFacts, const std::string& AText) { return {AText, FactsJson(AFacts)}; }
