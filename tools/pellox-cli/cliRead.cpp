#include "cliRead.h"

#include <optional>

#include "MainLogic.h"
#include "MainPorts.h"
#include "uAppDoc.h"
#include "uMemXml.h"
#include "uUtils.h"

TCliReport CmdRead(TCliContext& C, const std::string& APort, const std::string& AOutFile) {
  // The window's rule for a name without an extension. A damaged file is not
  // written into: what it holds beside the configuration would be kept.
  const std::string outFile = AOutFile.empty() ? AOutFile : WithDefaultExt(AOutFile, DOC_FILE_EXT);
  if (!outFile.empty() && TMemXml(outFile).Damaged())
    throw EFileError(FormatStr(LoadResString(rsCliDocDamaged), outFile));
  TReaderFacts found;
  const std::string port = OpenPort(C, APort, false, found);
  // A new document of the window: Lanyx-K1 unless the reader tells its model.
  const std::optional<TReaderInfo> reader = QueryVersion(C, found);
  TAppDoc doc;
  doc.New(reader ? reader->m_nModel : rd_LanyxK1);
  if (reader) SetOldVersion(doc, reader->m_nModel, reader->m_fOldFirmware);
  const TReaderConfig read = C.m_oSession.ReadConfig();

  doc.SetPort(APort == CLI_PORT_AUTO ? DOC_PORT_AUTO : StablePortName(DescribePort(port)));
  ApplyReadConfig(doc, read);
  // No key was read: a new file gets none, an existing one keeps its own.
  if (!outFile.empty()) doc.SaveAs(outFile, dk_Keep);
  Status(C, LoadResString(rsConfigRead));

  TReaderFacts r;
  ReportDocument(doc, dr_Reader, r);
  r.m_sPort = port;
  r.m_sVersion = found.m_sVersion;
  return FactsReport(r, DocumentText(r));
}
