#pragma once
// set-key: the code key and its block to the reader, then its state, shown as
// state shows it.

#include <string>

#include "cliContext.h"

TCliReport CmdSetKey(TCliContext& AContext, const std::string& APort, const std::string& AKey,
                     const std::string& ABlock);

// AKey and ABlock to the reader on APort.
TCliReport WriteCodeKey(TCliContext& AContext, const std::string& APort, const TMifKey& AKey, int ABlock);
