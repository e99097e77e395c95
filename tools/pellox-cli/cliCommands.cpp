#include "cliCommands.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "MainLogic.h"
#include "MainPorts.h"
#include "cliFacts.h"
#include "cliFormat.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uAppUtils.h"
#include "uMemXml.h"
#include "uPortFailure.h"
#include "uPortLibrary.h"
#include "uUtils.h"

namespace {

constexpr int MAX_BLOCK = 255;  // the window's "Block #:" field

void Status(TCliContext& C, const std::string& AText) {
  if (C.m_oStatus) C.m_oStatus(AText);
}

// "Reader found %s v%s"; the report takes model and version.
void AnnounceReader(TCliContext& C, const TReaderInfo& AReader, TReaderFacts& VReport) {
  VReport.m_nModel = AReader.m_nModel;
  VReport.m_sVersion = VersionText(AReader.m_nVersion);
  Status(C, FoundReaderText(AReader));
}

// The version query of the window's port choice; its failure is not reported.
std::optional<TReaderInfo> QueryVersion(TCliContext& C, TReaderFacts& VReport) {
  const std::optional<TReaderInfo> reader = C.m_oSession.QueryVersion();
  if (reader) AnnounceReader(C, *reader, VReport);
  return reader;
}

// Search all: the first port of the Port menu's list where a reader answers.
TFoundReader SearchAll(TCliContext& C) {
  const std::vector<std::string> ports = KnownPorts();
  std::optional<TFoundReader> found;
  try {
    found = C.m_oSession.Search(ports);
  } catch (const Exception& e) {
    throw ENoReader(e.what());  // not one port could be opened
  }
  if (!found) throw ENoReader(C.m_oSession.NoReaderText(LoadResString(rsNotResponding)));
  return *found;
}

// Opens the reader connection on the named port, or with "auto" on the port
// where the search found a reader; AAnnounce shows the found reader then.
std::string OpenPort(TCliContext& C, const std::string& APort, bool AAnnounce, TReaderFacts& VReport) {
  std::string port = APort;
  if (APort == CLI_PORT_AUTO) {
    const TFoundReader f = SearchAll(C);
    port = f.m_sPort;
    if (AAnnounce) AnnounceReader(C, f.m_oReader, VReport);
  }
  VReport.m_sPort = port;
  C.m_oSession.SetPort(port);
  if (const int32_t opened = C.m_oSession.Reopen(); opened < 0) throw Exception(PortFailureText(opened));
  return port;
}

// The configuration write of "Write" and "Reset", and what it sent.
void SendFormat(TCliContext& C, const TOutFormat& AFormat, bool AChangeFormat, TReaderFacts& VReport) {
  C.m_oSession.WriteConfig(AFormat, C.m_fVerify);
  Status(C, LoadResString(rsConfigWritten));
  VReport.m_oFormat = AFormat;
  VReport.m_fChangeFormat = AChangeFormat;
}

// "PORT\tMODEL\tVERSION"
std::string ReaderLine(const TReaderFacts& R) {
  return R.m_sPort.value_or("") + "\t" + RdModelNames[R.m_nModel.value_or(rd_Undef)] + "\t" +
         R.m_sVersion.value_or("") + "\n";
}

// "STATE\tTEXT"
std::string ReaderStateLine(const TReaderFacts& R) {
  return std::to_string(R.m_nState.value_or(-1)) + "\t" + RdStateText(R.m_nState.value_or(-1)) + "\n";
}

TCliReport WriteCodeKey(TCliContext& C, const std::string& APort, const TMifKey& AKey, int ABlock) {
  TReaderFacts r;
  OpenPort(C, APort, true, r);
  r.m_nState = C.m_oSession.ApplyCodeKey(AKey, ABlock, C.m_fVerify);
  r.m_aKey = AKey;
  r.m_nBlock = ABlock;
  Status(C, LoadResString(rsKeyWritten));
  return FactsReport(r, ReaderStateLine(r));
}

// A port's line: the port, and for a USB adapter its ids, product, serial
// and stable name after tabs; the product and serial strings are the
// device's own.
std::string PortLine(const TPortDesc& P) {
  if (!P.m_fUsb) return P.m_sPort + "\n";
  return P.m_sPort + "\t" + UsbIdText(P.m_nVendor, P.m_nProduct) + "\t" + LineText(P.m_sProduct) + "\t" +
         LineText(P.m_sSerial) + "\t" + P.m_sById + "\n";
}

}  // namespace

std::vector<std::string> KnownPorts() {
  TAppConfig config;
  config.SetFileName(GetAppDataDir(false) + "/Pellox.xml");
  std::vector<std::string> network;
  try {
    network = config.NetworkPorts();
  } catch (const Exception&) {
    // Settings that cannot be read name no network ports; the present ports still count.
  }
  return ReadPortList(network);
}

void OpenDocument(TAppDoc& VDoc, const std::string& AFile, bool ARequireModel) {
  // Open takes a missing file for an empty document; here it is a mistyped name.
  std::error_code ec;
  if (!std::filesystem::exists(AFile, ec)) throw EFileError(FormatStr(LoadResString(rsCliNoSuchFile), AFile));
  VDoc.SetFileName(AFile);
  VDoc.Open();
  // A batch must not send half a document to a site's readers.
  if (VDoc.FileDamaged()) throw EFileError(FormatStr(LoadResString(rsCliDocDamaged), AFile));
  if (ARequireModel && VDoc.RdModel() == rd_Undef)
    throw EFileError(FormatStr(LoadResString(rsCliNoConfiguration), AFile));
}

const TRdMfKeys& KeyTableToWrite(const TAppDoc& ADoc, const std::string& AFile, bool ATransportKeys) {
  const TRdMfKeys& keys = ADoc.RdIntf()->m_aRdKeys;
  if (HoldsOnlyTransportKey(keys) && !ATransportKeys)
    throw ECliUsage(FormatStr(LoadResString(rsTransportKeysOnly), AFile, std::string("--transport-keys")));
  return keys;
}

TCliReport CmdPorts(TCliContext&) {
  const std::vector<std::string> ports = KnownPorts();
  TCliReport r;
  r.m_oJson["ports"] = ports;
  nlohmann::json devices = nlohmann::json::array();
  for (const TPortDesc& p : DescribePorts(ports)) {
    r.m_sText += PortLine(p);
    nlohmann::json d{{"port", p.m_sPort}};
    if (p.m_fUsb) d["usb"] = UsbJson(p);
    devices.push_back(d);
  }
  r.m_oJson["devices"] = devices;
  return r;
}

TCliReport CmdFind(TCliContext& C) {
  TReaderFacts r;
  const TFoundReader f = SearchAll(C);
  r.m_sPort = f.m_sPort;
  AnnounceReader(C, f.m_oReader, r);
  return FactsReport(r, ReaderLine(r));
}

TCliReport CmdProbe(TCliContext& C, const std::string& APort) {
  if (APort == CLI_PORT_AUTO) return CmdFind(C);
  TReaderFacts r;
  const TReaderInfo reader = C.m_oSession.Probe(APort);
  r.m_sPort = APort;
  AnnounceReader(C, reader, r);
  return FactsReport(r, ReaderLine(r));
}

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

TCliReport CmdReset(TCliContext& C, const std::string& APort) {
  TReaderFacts r;
  OpenPort(C, APort, true, r);
  SendFormat(C, TOutFormat{}, false, r);
  return FactsReport(r);
}

TCliReport CmdState(TCliContext& C, const std::string& APort) {
  TReaderFacts r;
  OpenPort(C, APort, false, r);
  QueryVersion(C, r);
  r.m_nState = C.m_oSession.ReadConfig().m_nState;
  return FactsReport(r, ReaderStateLine(r));
}

TCliReport CmdSetKey(TCliContext& C, const std::string& APort, const std::string& AKey, const std::string& ABlock) {
  TMifKey key{};
  int block = -1;
  const auto [end, ec] = std::from_chars(ABlock.data(), ABlock.data() + ABlock.size(), block);
  if (AKey.size() != 2 * key.size() || !HexToKey(AKey, key) || ec != std::errc() ||
      end != ABlock.data() + ABlock.size() || block < 0 || block > MAX_BLOCK)
    throw ECliUsage(LoadResString(rsIncorrectValue));
  return WriteCodeKey(C, APort, key, block);
}

TCliReport CmdResetKey(TCliContext& C, const std::string& APort) { return WriteCodeKey(C, APort, TMifKey{}, 0); }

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

TCliReport CmdShow(const std::string& AFile) {
  TAppDoc doc;
  OpenDocument(doc, AFile, false);
  // The window takes such a file for a new document; a script asks whether it is one.
  if (!doc.FileHeldDoc()) throw EFileError(FormatStr(LoadResString(rsCliNotADocument), AFile));
  TReaderFacts r;
  ReportDocument(doc, dr_File, r);
  return FactsReport(r, DocumentText(r));
}
