#include "cliCommands.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

#include "LanyxK1.h"
#include "MainLogic.h"
#include "Vandrel.h"
#include "cliArgs.h"
#include "cliPorts.h"
#include "uAppDoc.h"
#include "uUtils.h"

namespace {

constexpr int MAX_BLOCK = 255;  // the window's "Block #:" field

struct TFoundReader {
  std::string m_sPort;
  uint32_t m_nInfo = 0;
};

void Status(TCliContext& C, const std::string& AText) {
  if (C.m_oStatus) C.m_oStatus(AText);
}

// A reader as its information word tells it.
struct TReaderInfo {
  TRdModel m_nModel = rd_Undef;
  bool m_fOldFirmware = false;
};

// "Reader found %s v%s"; the report takes model and version.
TReaderInfo AnnounceReader(TCliContext& C, uint32_t AInfo, TCliReport& VReport) {
  TReaderInfo r;
  uint32_t version = 0;
  DecodeRdInfo(AInfo, r.m_nModel, r.m_fOldFirmware, version);
  VReport.m_nModel = r.m_nModel;
  VReport.m_sVersion = VersionText(version);
  Status(C, FormatStr(LoadResString(rsReaderFound), RdModelNames[r.m_nModel], *VReport.m_sVersion));
  return r;
}

// The version query of the window's port choice; its failure is not reported.
std::optional<TReaderInfo> QueryVersion(TCliContext& C, TCliReport& VReport) {
  uint32_t info = 0;
  if (RdGetVersion(info) < 0) return std::nullopt;
  return AnnounceReader(C, info, VReport);
}

// Search all: the first port of the Port menu's list where a reader answers.
TFoundReader SearchAll(TCliContext& C) {
  const std::vector<std::string> ports = ReadPortList();
  int index = -1;
  TFoundReader f;
  const int32_t r = FindReaderPort(ports, VDL_PORT_KIND_SERIAL, C.m_fTwoStopBits, index, f.m_nInfo);
  if (r < 0) throw ENoReader(ResultText(r));
  if (index < 0) throw ENoReader(LoadResString(rsNotResponding));
  f.m_sPort = ports[index];
  return f;
}

// Opens the reader connection on the named port, or with "auto" on the port
// where the search found a reader; AAnnounce shows the found reader then.
std::string OpenPort(TCliContext& C, const std::string& APort, bool AAnnounce, TCliReport& VReport) {
  std::string port = APort;
  if (APort == CLI_PORT_AUTO) {
    const TFoundReader f = SearchAll(C);
    port = f.m_sPort;
    if (AAnnounce) AnnounceReader(C, f.m_nInfo, VReport);
  }
  VReport.m_sPort = port;
  CloseReaderPort();
  CheckResult(OpenReaderPort(port, VDL_PORT_KIND_SERIAL, C.m_fTwoStopBits));
  return port;
}

// The state after a key write: best effort, -1 when it cannot be read.
int ReadStateOrUnknown() {
  int state = -1, mode = 0;
  bool noParity = false;
  uint32_t u4 = 0, u7 = 0;
  return RdReadConfig(state, mode, noParity, u4, u7) >= 0 ? state : -1;
}

// A document file that must exist; ARequireModel: and hold a configuration.
void OpenDocument(TAppDoc& VDoc, const std::string& AFile, bool ARequireModel) {
  // Open takes a missing file for an empty document; here it is a mistyped name.
  std::error_code ec;
  if (!std::filesystem::exists(AFile, ec)) throw EFileError(AFile + ": " + std::strerror(ENOENT));
  VDoc.SetFileName(AFile);
  VDoc.Open();
  if (ARequireModel && VDoc.RdModel() == rd_Undef)
    throw EFileError(AFile + ": the document holds no reader configuration");
}

TCliReport WriteCodeKey(TCliContext& C, const std::string& APort, const TMifKey& AKey, int ABlock) {
  TCliReport r;
  OpenPort(C, APort, true, r);
  CheckResult(RdWriteCodeKey(AKey, ABlock));
  r.m_nState = ReadStateOrUnknown();
  r.m_aKey = AKey;
  r.m_nBlock = ABlock;
  r.m_nView = cv_State;
  Status(C, LoadResString(rsKeyWritten));
  return r;
}

}  // namespace

TCliReport CmdPorts(TCliContext&) {
  TCliReport r;
  r.m_nView = cv_Ports;
  r.m_aPorts = ReadPortList();
  return r;
}

TCliReport CmdFind(TCliContext& C) {
  TCliReport r;
  const TFoundReader f = SearchAll(C);
  r.m_sPort = f.m_sPort;
  AnnounceReader(C, f.m_nInfo, r);
  r.m_nView = cv_Reader;
  return r;
}

TCliReport CmdProbe(TCliContext& C, const std::string& APort) {
  if (APort == CLI_PORT_AUTO) return CmdFind(C);
  TCliReport r;
  uint32_t info = 0;
  CheckResult(ProbePort(APort, VDL_PORT_KIND_SERIAL, C.m_fTwoStopBits, info));
  r.m_sPort = APort;
  AnnounceReader(C, info, r);
  r.m_nView = cv_Reader;
  return r;
}

TCliReport CmdRead(TCliContext& C, const std::string& APort, const std::string& AOutFile) {
  TCliReport found;
  const std::string port = OpenPort(C, APort, false, found);
  // A new document of the window: Lanyx-K1 unless the reader tells its model.
  const std::optional<TReaderInfo> reader = QueryVersion(C, found);
  TAppDoc doc;
  doc.New(reader ? reader->m_nModel : rd_LanyxK1);
  if (reader) SetOldVersion(doc, reader->m_nModel, reader->m_fOldFirmware);
  int state = -1, mode = 0;
  bool noParity = false;
  uint32_t u4 = 0, u7 = 0;
  CheckResult(RdReadConfig(state, mode, noParity, u4, u7));

  doc.SetPort(APort == CLI_PORT_AUTO ? DOC_PORT_AUTO : port);
  ApplyReadConfig(doc, state, {mode, noParity, u4, u7});
  if (!AOutFile.empty()) doc.SaveAs(AOutFile);
  Status(C, LoadResString(rsConfigRead));

  TCliReport r;
  ReportDocument(doc, true, r);
  r.m_sPort = port;
  r.m_sVersion = found.m_sVersion;
  return r;
}

TCliReport CmdWrite(TCliContext& C, const std::string& APort, const std::string& AFile) {
  TAppDoc doc;
  OpenDocument(doc, AFile, true);
  TCliReport r;
  OpenPort(C, APort, false, r);
  if (const std::optional<TReaderInfo> reader = QueryVersion(C, r))
    SetOldVersion(doc, reader->m_nModel, reader->m_fOldFirmware);
  const TOutFormat f = WriteFormat(doc);
  CheckResult(RdWriteConfig(f.m_nMode, f.m_fNoParity, f.m_nUid1K, f.m_nUidUL));
  Status(C, LoadResString(rsConfigWritten));
  r.m_oFormat = f;
  r.m_fChangeFormat = doc.ChangeFormat();
  return r;
}

TCliReport CmdReset(TCliContext& C, const std::string& APort) {
  TCliReport r;
  OpenPort(C, APort, true, r);
  const TOutFormat f{};
  CheckResult(RdWriteConfig(f.m_nMode, f.m_fNoParity, f.m_nUid1K, f.m_nUidUL));
  Status(C, LoadResString(rsConfigWritten));
  r.m_oFormat = f;
  r.m_fChangeFormat = false;
  return r;
}

TCliReport CmdState(TCliContext& C, const std::string& APort) {
  TCliReport r;
  OpenPort(C, APort, false, r);
  QueryVersion(C, r);
  int state = -1, mode = 0;
  bool noParity = false;
  uint32_t u4 = 0, u7 = 0;
  CheckResult(RdReadConfig(state, mode, noParity, u4, u7));
  r.m_nState = state;
  r.m_nView = cv_State;
  return r;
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

TCliReport CmdWriteKeys(TCliContext& C, const std::string& APort, const std::string& AFile) {
  TAppDoc doc;
  OpenDocument(doc, AFile, true);
  TCliReport r;
  OpenPort(C, APort, true, r);
  const TRdMfKeys& keys = doc.RdIntf()->m_aRdKeys;
  for (int row = 0; row < 2; ++row)
    for (int entry = 0; entry < 16; ++entry) CheckResult(RdWriteKey(entry, row == 1, keys[row][entry]));
  Status(C, LoadResString(rsSuccessfully));
  r.m_aKeys = keys;
  r.m_fWritten = true;
  return r;
}

TCliReport CmdShow(const std::string& AFile) {
  TAppDoc doc;
  OpenDocument(doc, AFile, false);
  TCliReport r;
  ReportDocument(doc, false, r);
  return r;
}
