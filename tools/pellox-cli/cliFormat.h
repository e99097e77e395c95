#pragma once
// The formatting primitives of pellox-cli, which every command uses and
// which use none of them: the pieces of the lines for people (a label and its
// value, a check box, a column padded by characters, a text from outside
// escaped) and of the JSON objects.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "LanyxK1.h"
#include "uPortUsb.h"

// "LABEL VALUE\n", or "LABEL\n" without a value.
std::string Labelled(const std::string& ALabel, const std::string& AValue);
// "[x] CAPTION\n", or "[ ] CAPTION\n" when off.
std::string Check(bool AOn, const std::string& ACaption);
// AText filled with spaces to AWidth columns of a terminal (one per
// character, UTF-8 code point); one space after a text that reaches them.
std::string PadRight(const std::string& AText, size_t AWidth);
// "0x0A"
std::string Hex2(uint32_t AValue);
// A text from outside (a device's strings, a server's address) on a line of
// the output: escaped, so that it can neither command the terminal nor break
// the line into other fields; never cut, so that a script sees all.
std::string LineText(std::string_view AText);

// The object on one line. Text that is not UTF-8 (a path from the command
// line) is written with replacement characters rather than stopping the writer.
std::string JsonText(const nlohmann::json& AJson);
// {"mode", "noParity", "uid1k", "uidul"}
nlohmann::json FormatFieldsJson(const TOutFormat& AFormat);
// A USB adapter: {"vendorId", "productId", "manufacturer", "product",
// "serial", "device", "byId"}, as four hex digits and texts.
nlohmann::json UsbJson(const TPortDesc& APort);
