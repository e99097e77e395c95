#include "cliContext.h"

#include <filesystem>

#include "MainPorts.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uAppUtils.h"
#include "uPortFailure.h"
#include "uPortLibrary.h"
#include "uUtils.h"

void Status(TCliContext& C, const std::string& AText) {
  if (C.m_oStatus) C.m_oStatus(AText);
}

void AnnounceReader(TCliContext& C, const TReaderInfo& AReader, TReaderFacts& VReport) {
  VReport.m_nModel = AReader.m_nModel;
  VReport.m_sVersion = VersionText(AReader.m_nVersion);
  Status(C, FoundReaderText(AReader));
}

std::optional<TReaderInfo> QueryVersion(TCliContext& C, TReaderFacts& VReport) {
  const std::optional<TReaderInfo> reader = C.m_oSession.QueryVersion();
  if (reader) AnnounceReader(C, *reader, VReport);
  return reader;
}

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

void SendFormat(TCliContext& C, const TOutFormat& AFormat, bool AChangeFormat, TReaderFacts& VReport) {
  C.m_oSession.WriteConfig(AFormat, C.m_fVerify);
  Status(C, LoadResString(rsConfigWritten));
  VReport.m_oFormat = AFormat;
  VReport.m_fChangeFormat = AChangeFormat;
}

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
