#pragma once
// write-keys: the document's key table to the reader.

#include <string>

#include "cliContext.h"

TCliReport CmdWriteKeys(TCliContext& AContext, const std::string& APort, const std::string& AFile, bool ATransportKeys);
