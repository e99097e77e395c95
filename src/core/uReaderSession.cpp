#include "uReaderSession.h"

#include "Vandrel.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

// Every port the program opens is a serial port.
constexpr uint32_t PORT_KIND = VDL_PORT_KIND_SERIAL;

}  // namespace

TReaderInfo DecodeReaderInfo(uint32_t AInfo) {
  TReaderInfo r;
  DecodeRdInfo(AInfo, r.m_nModel, r.m_fOldFirmware, r.m_nVersion);
  return r;
}

std::string FoundReaderText(const TReaderInfo& AReader) {
  return FormatStr(LoadResString(rsReaderFound), RdModelName(AReader.m_nModel), VersionText(AReader.m_nVersion));
}

void TReaderSession::Open() {
  if (!IsOpen()) CheckResult(m_oConnection.Open(m_sPort, PORT_KIND, m_fTwoStopBits));
}

int32_t TReaderSession::Reopen() { return m_oConnection.Open(m_sPort, PORT_KIND, m_fTwoStopBits); }

std::optional<TFoundReader> TReaderSession::Search(const std::vector<std::string>& APorts,
                                                   const TPortFilter& AReportRefusal) {
  int index = -1;
  uint32_t info = 0;
  m_aSearchFailures.clear();
  const int32_t r = FindReaderPort(APorts, PORT_KIND, m_fTwoStopBits, index, info, AReportRefusal, &m_aSearchFailures);
  // Not one port opened, network ports among them: their reasons are the
  // real ones, not that no serial port opened.
  if (r == RD_NO_PORT_OPENED && !m_aSearchFailures.empty()) throw Exception(NoReaderText(std::string()));
  CheckResult(r);
  if (index < 0) return std::nullopt;
  return TFoundReader{APorts[index], DecodeReaderInfo(info)};
}

std::string TReaderSession::NoReaderText(const std::string& ANone) const {
  std::string text = ANone;
  for (const TPortFailure& f : m_aSearchFailures)
    text += (text.empty() ? "" : " ") + FormatStr(LoadResString(rsSearchPortFailed), f.m_sPort, f.m_sMessage);
  return text;
}

std::optional<TFoundReader> TReaderSession::SearchPreferring(const std::string& APrevious,
                                                             const std::vector<std::string>& APorts,
                                                             const TPortFilter& AReportRefusal) {
  uint32_t info = 0;
  m_aSearchFailures.clear();
  if (!APrevious.empty() && ProbePort(APrevious, PORT_KIND, m_fTwoStopBits, info) >= 0)
    return TFoundReader{APrevious, DecodeReaderInfo(info)};
  return Search(APorts, AReportRefusal);
}

TReaderInfo TReaderSession::Probe(const std::string& APort) {
  uint32_t info = 0;
  CheckResult(ProbePort(APort, PORT_KIND, m_fTwoStopBits, info));
  return DecodeReaderInfo(info);
}

bool TReaderSession::BestEffort(int32_t AResult) const {
  CheckResult(m_oConnection.LineFailure());
  return AResult >= 0;
}

std::optional<TReaderInfo> TReaderSession::QueryVersion() {
  uint32_t info = 0;
  if (!BestEffort(m_oConnection.RdGetVersion(info))) return std::nullopt;
  return DecodeReaderInfo(info);
}

TReaderConfig TReaderSession::ReadConfig() {
  TReaderConfig c;
  CheckResult(m_oConnection.RdReadConfig(c));
  return c;
}

int TReaderSession::ReadStateOrUnknown() {
  TReaderConfig c;
  return BestEffort(m_oConnection.RdReadConfig(c)) ? c.m_nState : -1;
}

int CodeKeyState(const TMifKey& AKey, int ABlock) {
  if (AKey != TMifKey{}) return 3;
  return ABlock == 0 ? 0 : -1;
}

TOutFormat WireFormat(const TOutFormat& AFormat) {
  return {AFormat.m_nMode & 0x3F, AFormat.m_fNoParity, AFormat.m_nUid1K & 0xFF, AFormat.m_nUidUL & 0xFF};
}

void TReaderSession::WriteConfig(const TOutFormat& AFormat, bool AVerify) {
  CheckResult(m_oConnection.RdWriteConfig(AFormat));
  if (AVerify && ReadConfig().m_oFormat != WireFormat(AFormat)) throw Exception(LoadResString(rsConfigNotKept));
}

int TReaderSession::ApplyCodeKey(const TMifKey& AKey, int ABlock, bool AVerify) {
  CheckResult(m_oConnection.RdWriteCodeKey(AKey, ABlock));
  if (!AVerify) return ReadStateOrUnknown();
  const int state = ReadConfig().m_nState;
  const int expected = CodeKeyState(AKey, ABlock);
  if (expected >= 0 && state != expected) throw Exception(LoadResString(rsConfigNotKept));
  return state;
}

void TReaderSession::WriteKey(int AEntry, bool AKeyB, const TMifKey& AKey) {
  CheckResult(m_oConnection.RdWriteKey(AEntry, AKeyB, AKey));
}

void TReaderSession::WriteKeyTable(const TRdMfKeys& AKeys) {
  for (size_t row = 0; row < AKeys.size(); ++row)
    for (size_t entry = 0; entry < AKeys[row].size(); ++entry)
      WriteKey(static_cast<int>(entry), row == 1, AKeys[row][entry]);
}

TReaderSession& DefaultReaderSession() {
  static TReaderSession s_oSession;
  return s_oSession;
}

TReaderConnection& DefaultConnection() { return DefaultReaderSession().m_oConnection; }
