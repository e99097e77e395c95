#include "cliInventory.h"

#include "cliFormat.h"
#include "uUtils.h"

TCliReport CmdInventory(TCliContext& C, const std::vector<std::string>& APorts) {
  TCliReport r;
  std::vector<TInventoryResult> results = RunBatch<TInventoryResult>(
      C, APorts,
      [](TReaderSession& S, const std::optional<TReaderInfo>& AReader, TInventoryResult& VResult) {
        VResult.m_fOldFirmware = AReader && AReader->m_fOldFirmware;
        VResult.m_oConfig = S.ReadConfig();
      },
      InventoryLine, r.m_nOutcome);
  for (TInventoryResult& i : results) i.m_oDesc = DescribePort(i.m_sPort);
  // The lines came as each port finished.
  r.m_sText = InventorySummary(results) + "\n";
  r.m_oJson = InventoryJson(results);
  return r;
}

std::string InventoryLine(const TInventoryResult& R) {
  if (R.m_nOutcome != ao_Configured) return R.m_sPort + ": " + R.m_sMessage;
  const std::string reader =
      R.m_nModel ? RdModelName(*R.m_nModel) + (" " + R.m_sVersion.value_or("")) : std::string("?");
  const TReaderConfig& c = *R.m_oConfig;
  return FormatStr(LoadResString(rsInventoryLine), R.m_sPort, reader, c.m_nState, c.m_oFormat.m_nMode,
                   c.m_oFormat.m_fNoParity ? LoadResString(rsInventoryNoParity) : std::string(),
                   Hex2(c.m_oFormat.m_nUid1K), Hex2(c.m_oFormat.m_nUidUL));
}

std::string InventorySummary(const std::vector<TInventoryResult>& AResults) {
  return FormatStr(LoadResString(rsInventorySummary), CountOf(AResults, ao_Configured), CountOf(AResults, ao_Failed),
                   CountOf(AResults, ao_NoReader));
}

nlohmann::json InventoryJson(const std::vector<TInventoryResult>& AResults) {
  nlohmann::json list = nlohmann::json::array();
  for (const TInventoryResult& r : AResults) {
    nlohmann::json j = ResultJson(r, "read");
    if (r.m_oDesc.m_fUsb) j["usb"] = UsbJson(r.m_oDesc);
    if (r.m_oConfig) {
      if (r.m_nModel) j["oldFirmware"] = r.m_fOldFirmware;
      j["state"] = r.m_oConfig->m_nState;
      j.update(FormatFieldsJson(r.m_oConfig->m_oFormat));
    }
    list.push_back(j);
  }
  return {{"readers", list},
          {"read", CountOf(AResults, ao_Configured)},
          {"failed", CountOf(AResults, ao_Failed)},
          {"noReader", CountOf(AResults, ao_NoReader)}};
}
