#pragma once
// state: the reader's state with its text, on one line.

#include <string>

#include "cliContext.h"

TCliReport CmdState(TCliContext& AContext, const std::string& APort);

// "STATE\tTEXT"
std::string ReaderStateLine(const TReaderFacts& AFacts);
