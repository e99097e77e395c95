#include "cliBatch.h"

#include "LanyxK1.h"
#include "MainLogic.h"
#include "cliArgs.h"
#include "uPortLibrary.h"
#include "uUtils.h"

namespace {

void NoReader(TApplyResult& VResult, int32_t ACode) {
  VResult.m_nOutcome = IsNoReader(ACode) ? ao_NoReader : ao_Failed;
  VResult.m_sMessage = ResultText(ACode);
}

}  // namespace

std::vector<std::string> BatchPorts(const std::vector<std::string>& APorts, bool& VNamed) {
  VNamed = !APorts.empty() && !(APorts.size() == 1 && APorts[0] == CLI_PORT_AUTO);
  if (VNamed && std::find(APorts.begin(), APorts.end(), CLI_PORT_AUTO) != APorts.end())
    throw ECliUsage("the port auto stands for all ports and stands alone");
  std::vector<std::string> ports;
  for (const std::string& p : VNamed ? APorts : KnownPorts())
    if (std::find(ports.begin(), ports.end(), p) == ports.end()) ports.push_back(p);
  return ports;
}

void WorkOnPort(bool ATwoStopBits, const std::string& APort, TApplyResult& VResult,
                const std::function<void(TReaderSession&, const std::optional<TReaderInfo>&)>& AWork) {
  VResult.m_sPort = APort;
  try {
    TReaderSession session;
    session.SetTwoStopBits(ATwoStopBits);
    session.SetPort(APort);
    if (const int32_t opened = session.Reopen(); opened < 0) return NoReader(VResult, opened);
    uint32_t info = 0;
    const int32_t asked = session.RdGetVersion(info);
    // Silence is no reader; a port failure closed the connection. Any other
    // answer comes from a reader, which may still take commands.
    if (IsNoAnswer(asked) || !session.IsOpen()) return NoReader(VResult, asked);
    std::optional<TReaderInfo> reader;
    if (asked >= 0) {
      reader = DecodeReaderInfo(info);
      VResult.m_nModel = reader->m_nModel;
      VResult.m_sVersion = VersionText(reader->m_nVersion);
    }
    AWork(session, reader);
    VResult.m_nOutcome = ao_Configured;
  } catch (const Exception& e) {
    VResult.m_nOutcome = ao_Failed;
    VResult.m_sMessage = e.what();
  }
}

nlohmann::json ResultJson(const TApplyResult& R, const char* ADone) {
  const char* status = R.m_nOutcome == ao_Configured ? ADone : R.m_nOutcome == ao_Failed ? "failed" : "noReader";
  nlohmann::json j{{"port", R.m_sPort}, {"status", status}};
  if (R.m_nOutcome != ao_Configured) j["message"] = R.m_sMessage;
  if (R.m_nModel) j["model"] = RdModelNames[*R.m_nModel];
  if (R.m_sVersion) j["version"] = *R.m_sVersion;
  return j;
}
