#pragma once
// Printing a report: plain text for people and shell loops, or one JSON
// object with the keys port, model, version, state, mode, noParity, uid1k,
// uidul, changeFormat, key, block, keysA, keysB, written (and ports; and
// apply's results), as far as the report has them.

#include <string>

#include <nlohmann/json.hpp>

#include "cliReport.h"

std::string FormatText(const TCliReport& AReport);
nlohmann::json FormatJson(const TCliReport& AReport);
