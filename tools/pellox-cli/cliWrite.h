#pragma once
// write: the document's configuration to the reader, as "Write" sends it.

#include <string>

#include "cliContext.h"

TCliReport CmdWrite(TCliContext& AContext, const std::string& APort, const std::string& AFile);
