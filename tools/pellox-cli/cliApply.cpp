#include "cliApply.h"

#include <optional>

#include "MainLogic.h"
#include "cliBatch.h"
#include "uAppDoc.h"
#include "uUtils.h"

namespace {

// What goes to every reader, made from the document before the threads
// start, so that they share nothing that changes.
struct TApplyPlan {
  // What "Write" sends to a reader of the document's model depends on its
  // firmware (the layout of the UID-4 options of a Lanyx-K1).
  TOutFormat m_oFormat;  // to another reader, or one that did not tell
  TRdModel m_nModel = rd_Undef;
  TOutFormat m_oOldFirmware;
  TOutFormat m_oNewFirmware;
  std::optional<TRdMfKeys> m_oKeys;
  std::optional<TMifKey> m_oCodeKey;
  int m_nCodeBlock = 0;
  bool m_fVerify = false;

  const TOutFormat& FormatFor(const std::optional<TReaderInfo>& AReader) const {
    if (!AReader || AReader->m_nModel != m_nModel) return m_oFormat;
    return AReader->m_fOldFirmware ? m_oOldFirmware : m_oNewFirmware;
  }
};

TApplyPlan MakePlan(TAppDoc& ADoc, const std::string& AFile, bool AKeys, bool ACodeKey, bool ATransportKeys,
                    bool AVerify) {
  TApplyPlan p;
  p.m_oFormat = WriteFormat(ADoc);
  p.m_nModel = ADoc.RdModel();
  SetOldVersion(ADoc, p.m_nModel, true);
  p.m_oOldFirmware = WriteFormat(ADoc);
  SetOldVersion(ADoc, p.m_nModel, false);
  p.m_oNewFirmware = WriteFormat(ADoc);
  if (AKeys) p.m_oKeys = KeyTableToWrite(ADoc, AFile, ATransportKeys);
  if (ACodeKey) {
    TMifKey key{};
    GetRdKey(ADoc, key, p.m_nCodeBlock);
    // The transport key is what a document holds whose code key was never
    // set (one saved by read): it would switch every reader to reading the
    // key sectors with it.
    if (IsTransportKey(key) && !ATransportKeys)
      throw ECliUsage(FormatStr(LoadResString(rsTransportCodeKey), AFile, std::string("--transport-keys")));
    p.m_oCodeKey = key;
  }
  p.m_fVerify = AVerify;
  return p;
}

void ApplyToReader(const TApplyPlan& APlan, TReaderSession& S, const std::optional<TReaderInfo>& AReader) {
  S.WriteConfig(APlan.FormatFor(AReader), APlan.m_fVerify);
  if (APlan.m_oKeys) S.WriteKeyTable(*APlan.m_oKeys);
  if (APlan.m_oCodeKey) S.ApplyCodeKey(*APlan.m_oCodeKey, APlan.m_nCodeBlock, APlan.m_fVerify);
}

}  // namespace

TCliReport CmdApply(TCliContext& C, const std::string& AFile, const std::vector<std::string>& APorts, bool AKeys,
                    bool ACodeKey, bool ATransportKeys) {
  TAppDoc doc;
  OpenDocument(doc, AFile, true);
  const TApplyPlan plan = MakePlan(doc, AFile, AKeys, ACodeKey, ATransportKeys, C.m_fVerify);
  TCliReport r;
  const std::vector<TApplyResult> results = RunBatch<TApplyResult>(
      C, APorts,
      [&](TReaderSession& S, const std::optional<TReaderInfo>& AReader, TApplyResult&) {
        ApplyToReader(plan, S, AReader);
      },
      ApplyLine, r.m_nOutcome);
  // The lines came as each port finished.
  r.m_sText = ApplySummary(results) + "\n";
  r.m_oJson = ApplyJson(results);
  return r;
}

std::string ApplyLine(const TApplyResult& R) {
  if (R.m_nOutcome == ao_Configured) return FormatStr(LoadResString(rsApplyConfigured), R.m_sPort);
  return R.m_sPort + ": " + R.m_sMessage;
}

std::string ApplySummary(const std::vector<TApplyResult>& AResults) {
  return FormatStr(LoadResString(rsApplySummary), CountOf(AResults, ao_Configured), CountOf(AResults, ao_Failed),
                   CountOf(AResults, ao_NoReader));
}

nlohmann::json ApplyJson(const std::vector<TApplyResult>& AResults) {
  nlohmann::json list = nlohmann::json::array();
  for (const TApplyResult& r : AResults) list.push_back(ResultJson(r, "configured"));
  return {{"results", list},
          {"configured", CountOf(AResults, ao_Configured)},
          {"failed", CountOf(AResults, ao_Failed)},
          {"noReader", CountOf(AResults, ao_NoReader)}};
}
