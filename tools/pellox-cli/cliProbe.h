#pragma once
// probe: the reader on one port, shown as find shows it (with "auto", find).

#include <string>

#include "cliContext.h"

TCliReport CmdProbe(TCliContext& AContext, const std::string& APort);
