#pragma once
// find: the first reader of a search of all ports, on one line.

#include <string>

#include "cliContext.h"

TCliReport CmdFind(TCliContext& AContext);

// "PORT\tMODEL\tVERSION"
std::string ReaderLine(const TReaderFacts& AFacts);
