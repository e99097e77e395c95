#pragma once
// show: the document as the window shows it; no reader is needed.

#include <string>

#include "cliContext.h"

TCliReport CmdShow(const std::string& AFile);
