#pragma once
// What a command found out, kept apart from how it is printed: each command
// fills the fields that apply, and the output formatting prints them as
// plain text or as one JSON object.

#include <optional>
#include <string>
#include <vector>

#include "LanyxK1.h"
#include "MainPorts.h"
#include "cliRules.h"
#include "uAppConst.h"

class TAppDoc;

// How the plain text shows a report.
enum TCliView : int {
  cv_None,       // nothing on standard output
  cv_Ports,      // one port per line
  cv_Reader,     // port, model and firmware version on one line
  cv_State,      // the state and its text on one line
  cv_Document,   // the document as the window shows it
  cv_Apply,      // the summary of apply; its lines came as each port finished
  cv_Inventory,  // the summary of inventory; its lines came as each port finished
};

// How a run ends when the command reports its failures instead of raising them.
enum TCliOutcome : int { co_Done, co_Failed, co_NoReader };

// What apply did on one port.
enum TApplyOutcome : int { ao_Configured, ao_Failed, ao_NoReader };
struct TApplyResult {
  std::string m_sPort;
  TApplyOutcome m_nOutcome = ao_Failed;
  std::string m_sMessage;  // the failure's text
  std::optional<TRdModel> m_nModel;
  std::optional<std::string> m_sVersion;
};

// What inventory found on one port; ao_Configured: a reader was read.
struct TInventoryResult : TApplyResult {
  TPortDesc m_oDesc;
  bool m_fOldFirmware = false;
  std::optional<TReaderConfig> m_oConfig;
};

struct TCliReport {
  TCliView m_nView = cv_None;
  std::optional<std::vector<std::string>> m_aPorts;
  std::optional<std::vector<TPortDesc>> m_aPortDescs;  // the USB adapters behind m_aPorts
  std::optional<std::string> m_sPort;
  std::optional<TRdModel> m_nModel;
  std::optional<std::string> m_sVersion;
  std::optional<int> m_nState;
  std::optional<TOutFormat> m_oFormat;
  std::optional<bool> m_fChangeFormat;
  std::optional<TMifKey> m_aKey;
  std::optional<int> m_nBlock;
  std::optional<TRdMfKeys> m_aKeys;
  std::optional<bool> m_fWritten;
  bool m_fOldVersion = false;  // which caption UID-4 bit 0 has
  std::optional<std::vector<TApplyResult>> m_aApplied;
  std::optional<std::vector<TInventoryResult>> m_aInventory;
  TCliOutcome m_nOutcome = co_Done;
};

// Where a reported document came from: a file, or the configuration read of
// a reader, whose state it holds and whose keys it does not (the readers have
// no command that reads keys).
enum TDocSource : int { dr_File, dr_Reader };
// The document's port, model and configuration; from a file its code key
// and key table, from a reader its state.
void ReportDocument(const TAppDoc& ADoc, TDocSource ASource, TCliReport& VReport);
