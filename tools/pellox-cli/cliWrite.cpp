#include "cliWrite.h"

#include <optional>

#include "MainLogic.h"
#include "uAppDoc.h"

TCliReport CmdWrite(TCliContext& C, const std::string& APort, const std::string& AFile) {
  TAppDoc doc;
  OpenDocument(doc, AFile, true);
  TReaderFacts r;
  OpenPort(C, APort, false, r);
  if (const std::optional<TReaderInfo> reader = QueryVersion(C, r))
    SetOldVersion(doc, reader->m_nModel, reader->m_fOldFirmware);
  SendFormat(C, WriteFormat(doc), doc.ChangeFormat(), r);
  return FactsReport(r);
}
