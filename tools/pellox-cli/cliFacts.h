#pragma once
// What a command on one reader or one document found out, and how it is
// shown: each command fills the fields that apply; the document as the
// window shows it, and the JSON object with the keys port, model, version,
// state, mode, noParity, uid1k, uidul, changeFormat, key, block, keysA,
// keysB, written, as far as the facts have them.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LanyxK1.h"
#include "cliReport.h"
#include "uAppConst.h"

class TAppDoc;

struct TReaderFacts {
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
};

// Where a reported document came from: a file, or the configuration read of
// a reader, whose state it holds and whose keys it does not (the readers have
// no command that reads keys).
enum TDocSource : int { dr_File, dr_Reader };
// The document's port, model and configuration; from a file its code key
// and key table, from a reader its state.
void ReportDocument(const TAppDoc& ADoc, TDocSource ASource, TReaderFacts& VFacts);

// The facts as the window shows a document, in the loaded language.
std::string DocumentText(const TReaderFacts& AFacts);
nlohmann::json FactsJson(const TReaderFacts& AFacts);
// The report of a command on one reader: AText, and the facts as JSON.
TCliReport FactsReport(const TReaderFacts& AFacts, const std::string& AText = std::string());
