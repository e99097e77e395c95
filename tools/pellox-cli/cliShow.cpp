#include "cliShow.h"

#include "uAppDoc.h"

TCliReport CmdShow(const std::string& AFile) {
  TAppDoc doc;
  OpenDocument(doc, AFile, false);
  // The window takes such a file for a new document; a script asks whether it is one.
  if (!doc.FileHeldDoc()) throw EFileError(FormatStr(LoadResString(rsCliNotADocument), AFile));
  TReaderFacts r;
  ReportDocument(doc, dr_File, r);
  return FactsReport(r, DocumentText(r));
}
