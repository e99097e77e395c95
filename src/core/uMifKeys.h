#pragma once
// A Mifare key, the reader's key table and their text forms, which the
// reader commands, the documents, the windows and pellox-cli share.

#include <array>
#include <cstdint>
#include <string>

using TMifKey = std::array<uint8_t, 6>;                    // byte 0 first
using TRdMfKeys = std::array<std::array<TMifKey, 16>, 2>;  // row 0 key A, row 1 key B
static_assert(sizeof(TRdMfKeys) == 192);

std::string KeyToHex(const TMifKey& AKey);
// Reads two hexadecimal digits (either case) per byte from the start into
// VKey, stopping at the first pair that is not two digits or after 6 bytes;
// the bytes not reached keep their value. True only when all 6 were read.
bool HexToKey(const std::string& AText, TMifKey& VKey);
bool SameKey(const TMifKey& A, const TMifKey& B);
// The key as the window, the keys dialog and pellox-cli show it
// ("A1.B2.C3.D4.E5.F6"), and back: the dots optional, true with the key only
// for exactly twelve hexadecimal digits (either case).
std::string KeyToDottedHex(const TMifKey& AKey);
bool DottedHexToKey(const std::string& AText, TMifKey& VKey);
