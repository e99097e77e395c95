#pragma once
// reset-key: the reader back to reading the card UID (the code key of zeros).

#include <string>

#include "cliContext.h"

TCliReport CmdResetKey(TCliContext& AContext, const std::string& APort);
