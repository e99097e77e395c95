#pragma once
// inventory: every reader of a site in one command. Each port at once, as
// apply does: the USB adapter's description, the reader's model and
// firmware, its state and its configuration. Nothing is written.
//
// A port where nothing answers the version query, or that does not exist,
// has no reader; a reader that answers it but fails the configuration read
// is a failure. Outcome as apply's.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LanyxK1.h"
#include "cliBatch.h"
#include "uPortUsb.h"

// What inventory found on one port; ao_Configured: a reader was read.
struct TInventoryResult : TApplyResult {
  TPortDesc m_oDesc;
  bool m_fOldFirmware = false;
  std::optional<TReaderConfig> m_oConfig;
};

// APorts empty or only "auto": every port of the list. Raises ECliUsage when
// "auto" stands beside other ports.
TCliReport CmdInventory(TCliContext& AContext, const std::vector<std::string>& APorts);

// "PORT: Parvel 2K 1.0.1.2, state 0, mode 1, UID-4 0x00, UID-7 0x00", or
// "PORT: " and the failure's text.
std::string InventoryLine(const TInventoryResult& AResult);
// "3 readers, 1 failed, 1 without a reader"
std::string InventorySummary(const std::vector<TInventoryResult>& AResults);
// {"readers": [{"port", "status" ("read", "failed", "noReader"), "message",
//   "usb": {...}, "model", "version", "oldFirmware", "state", "mode",
//   "noParity", "uid1k", "uidul"}...], "read", "failed", "noReader"}
nlohmann::json InventoryJson(const std::vector<TInventoryResult>& AResults);
