#include "cliWriteKeys.h"

#include "uAppDoc.h"

TCliReport CmdWriteKeys(TCliContext& C, const std::string& APort, const std::string& AFile, bool ATransportKeys) {
  TAppDoc doc;
  OpenDocument(doc, AFile, true);
  const TRdMfKeys& keys = KeyTableToWrite(doc, AFile, ATransportKeys);
  TReaderFacts r;
  OpenPort(C, APort, true, r);
  C.m_oSession.WriteKeyTable(keys);
  Status(C, LoadResString(rsSuccessfully));
  r.m_aKeys = keys;
  r.m_fWritten = true;
  return FactsReport(r);
}
