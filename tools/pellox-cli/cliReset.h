#pragma once
// reset: the factory settings to the reader.

#include <string>

#include "cliContext.h"

TCliReport CmdReset(TCliContext& AContext, const std::string& APort);
