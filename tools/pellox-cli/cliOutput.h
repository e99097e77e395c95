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
// "0x0A"
std::string Hex2(uint32_t AValue);
// {"mode", "noParity", "uid1k", "uidul"}
nlohmann::json FormatFieldsJson(const TOutFormat& AFormat);
// A USB adapter: {"vendorId", "productId", "manufacturer", "product",
// "serial", "device", "byId"}, as four hex digits and texts.
nlohmann::json UsbJson(const TPortDesc& APort);
