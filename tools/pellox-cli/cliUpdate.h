#pragma once
// pellox-cli check-update: the newest version and its package address, or
// "No updates.", without installing anything.

#include <iosfwd>

#include "uUpdateModule.h"

// Prints the outcome (one JSON object with AJson) and gives the exit status:
// 0 when the check was done, 1 on a network or manifest error, whose message
// goes to AErr (and as {"error": ...} to AOut with AJson).
int CliCheckUpdate(const TUpdateSettings& ASettings, bool AJson, std::ostream& AOut, std::ostream& AErr);
