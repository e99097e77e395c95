#include "cliApply.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "MainLogic.h"
#include "cliArgs.h"
#include "uAppDoc.h"
#include "uPortLibrary.h"
#include "uUtils.h"

namespace {

// What goes to every reader, made from the document before the threads
// start, so that they share nothing that changes.
struct TApplyPlan {
  // What "Write" sends depends on the firmware of a Lanyx-K1.
  TOutFormat m_oFormat;  // to another reader, or one that did not tell
  TOutFormat m_oLanyxOld;
  TOutFormat m_oLanyxNew;
  std::optional<TRdMfKeys> m_oKeys;
  std::optional<TMifKey> m_oCodeKey;
  int m_nCodeBlock = 0;
  bool m_fTwoStopBits = true;

  const TOutFormat& FormatFor(const std::optional<TReaderInfo>& AReader) const {
    if (!AReader || AReader->m_nModel != rd_LanyxK1) return m_oFormat;
    return AReader->m_fOldFirmware ? m_oLanyxOld : m_oLanyxNew;
  }
};

TApplyPlan MakePlan(TAppDoc& ADoc, bool AKeys, bool ACodeKey, bool ATwoStopBits) {
  TApplyPlan p;
  p.m_oFormat = WriteFormat(ADoc);
  SetOldVersion(ADoc, rd_LanyxK1, true);
  p.m_oLanyxOld = WriteFormat(ADoc);
  SetOldVersion(ADoc, rd_LanyxK1, false);
  p.m_oLanyxNew = WriteFormat(ADoc);
  if (AKeys) p.m_oKeys = ADoc.RdIntf()->m_aRdKeys;
  if (ACodeKey) {
    TMifKey key{};
    GetRdKey(ADoc, key, p.m_nCodeBlock);
    p.m_oCodeKey = key;
  }
  p.m_fTwoStopBits = ATwoStopBits;
  return p;
}

TApplyResult& Failure(TApplyResult& VResult, int32_t ACode) {
  VResult.m_nOutcome = IsNoReader(ACode) ? ao_NoReader : ao_Failed;
  VResult.m_sMessage = ResultText(ACode);
  return VResult;
}

TApplyResult ApplyToPort(const TApplyPlan& APlan, const std::string& APort) {
  TApplyResult r;
  r.m_sPort = APort;
  try {
    TReaderSession session;
    session.SetTwoStopBits(APlan.m_fTwoStopBits);
    session.SetPort(APort);
    if (const int32_t opened = session.Reopen(); opened < 0) return Failure(r, opened);
    uint32_t info = 0;
    const int32_t asked = session.RdGetVersion(info);
    // Silence is no reader; a port failure closed the connection. Any other
    // answer comes from a reader, which may still take the configuration.
    if (asked == RD_NO_ANSWER || !session.IsOpen()) return Failure(r, asked);
    std::optional<TReaderInfo> reader;
    if (asked >= 0) {
      reader = DecodeReaderInfo(info);
      r.m_nModel = reader->m_nModel;
      r.m_sVersion = VersionText(reader->m_nVersion);
    }
    session.WriteConfig(APlan.FormatFor(reader));
    if (APlan.m_oKeys) session.WriteKeyTable(*APlan.m_oKeys);
    if (APlan.m_oCodeKey) session.ApplyCodeKey(*APlan.m_oCodeKey, APlan.m_nCodeBlock);
    r.m_nOutcome = ao_Configured;
  } catch (const Exception& e) {
    r.m_nOutcome = ao_Failed;
    r.m_sMessage = e.what();
  }
  return r;
}

size_t CountOf(const std::vector<TApplyResult>& AResults, TApplyOutcome AOutcome) {
  return static_cast<size_t>(
      std::count_if(AResults.begin(), AResults.end(), [&](const TApplyResult& r) { return r.m_nOutcome == AOutcome; }));
}

TCliOutcome Outcome(const std::vector<TApplyResult>& AResults, bool ANamed) {
  const size_t failed = CountOf(AResults, ao_Failed);
  if (failed == 0 && CountOf(AResults, ao_Configured) == 0) return co_NoReader;
  if (failed > 0 || (ANamed && CountOf(AResults, ao_NoReader) > 0)) return co_Failed;
  return co_Done;
}

const char* StatusName(TApplyOutcome AOutcome) {
  switch (AOutcome) {
    case ao_Configured: return "configured";
    case ao_Failed: return "failed";
    case ao_NoReader: return "noReader";
  }
  return "";
}

}  // namespace

TCliReport CmdApply(TCliContext& C, const std::string& AFile, const std::vector<std::string>& APorts, bool AKeys,
                    bool ACodeKey) {
  const bool named = !APorts.empty() && !(APorts.size() == 1 && APorts[0] == CLI_PORT_AUTO);
  if (named && std::find(APorts.begin(), APorts.end(), CLI_PORT_AUTO) != APorts.end())
    throw ECliUsage("the port auto stands for all ports and stands alone");
  TAppDoc doc;
  OpenDocument(doc, AFile, true);
  const TApplyPlan plan = MakePlan(doc, AKeys, ACodeKey, C.m_oSession.TwoStopBits());

  // A port named twice would only find itself busy.
  std::vector<std::string> ports;
  for (const std::string& p : named ? APorts : KnownPorts())
    if (std::find(ports.begin(), ports.end(), p) == ports.end()) ports.push_back(p);

  std::vector<TApplyResult> results(ports.size());
  std::mutex progress;
  {
    std::vector<std::jthread> workers;
    workers.reserve(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
      auto work = [&, i] {
        results[i] = ApplyToPort(plan, ports[i]);
        std::lock_guard<std::mutex> lock(progress);
        if (C.m_oProgress) C.m_oProgress(ApplyLine(results[i]));
      };
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        work();  // no thread to be had: this port waits its turn here
      }
    }
  }  // every worker is joined here

  TCliReport r;
  r.m_nView = cv_Apply;
  r.m_nOutcome = Outcome(results, named);
  r.m_aApplied = std::move(results);
  return r;
}

std::string ApplyLine(const TApplyResult& R) {
  return R.m_sPort + ": " + (R.m_nOutcome == ao_Configured ? std::string("configured") : R.m_sMessage);
}

std::string ApplySummary(const std::vector<TApplyResult>& AResults) {
  return FormatStr("%d configured, %d failed, %d without a reader", CountOf(AResults, ao_Configured),
                   CountOf(AResults, ao_Failed), CountOf(AResults, ao_NoReader));
}

nlohmann::json ApplyJson(const std::vector<TApplyResult>& AResults) {
  nlohmann::json list = nlohmann::json::array();
  for (const TApplyResult& r : AResults) {
    nlohmann::json j{{"port", r.m_sPort}, {"status", StatusName(r.m_nOutcome)}};
    if (r.m_nOutcome != ao_Configured) j["message"] = r.m_sMessage;
    if (r.m_nModel) j["model"] = RdModelNames[*r.m_nModel];
    if (r.m_sVersion) j["version"] = *r.m_sVersion;
    list.push_back(j);
  }
  return {{"results", list},
          {"configured", CountOf(AResults, ao_Configured)},
          {"failed", CountOf(AResults, ao_Failed)},
          {"noReader", CountOf(AResults, ao_NoReader)}};
}
