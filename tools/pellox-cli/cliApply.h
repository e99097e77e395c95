#pragma once
// apply: one document to many readers at once. Every port gets a thread and
// a reader session of its own; each port's result is handed to the
// context's progress as it finishes, and the report holds them all in the
// order of the ports.
//
// On each port: the open, the version query, the configuration as "Write"
// sends it (for the firmware the reader told), then with AKeys the key table
// (one of transport keys alone only with ATransportKeys: KeyTableToWrite) and
// with ACodeKey the code key and block; with the context's m_fVerify the
// configuration and the state after the code key are read back, and a
// reader that did not keep them fails. A port where nothing answers the
// version query, or that does not exist, has no reader: it is reported and
// left. Every other failure ends that port's work and is reported; the other
// ports go on.
//
// Outcome: co_NoReader when no port had a reader; co_Failed when a reader
// failed, or a port that was named had none; else co_Done.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cliBatch.h"

// APorts empty or only "auto": every port of the list. Raises EFileError for
// the document and ECliUsage when "auto" stands beside other ports.
TCliReport CmdApply(TCliContext& AContext, const std::string& AFile, const std::vector<std::string>& APorts, bool AKeys,
                    bool ACodeKey, bool ATransportKeys);

// "PORT: configured", or "PORT: " and the failure's text.
std::string ApplyLine(const TApplyResult& AResult);
// "2 configured, 1 failed, 1 without a reader"
std::string ApplySummary(const std::vector<TApplyResult>& AResults);
// {"results": [{"port", "status", "message", "model", "version"}...],
//  "configured", "failed", "noReader"}
nlohmann::json ApplyJson(const std::vector<TApplyResult>& AResults);
