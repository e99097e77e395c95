#pragma once
// read: the reader's configuration and state, shown as the window shows a
// document, and with an output file saved as one.

#include <string>

#include "cliContext.h"

TCliReport CmdRead(TCliContext& AContext, const std::string& APort, const std::string& AOutFile);
