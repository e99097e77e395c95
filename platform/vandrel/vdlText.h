#pragma once
// Text helpers of the port library: UTF-16 names of the interface records,
// hex dumps, code numbers and the system's messages for the log and the
// error texts.

#include <cstddef>
#include <cstdint>
#include <string>

// A zero-terminated UTF-16 text as UTF-8; unpaired surrogates become U+FFFD.
std::string VdlUtf16ToUtf8(const char16_t* AText);
// Writes AText into a zero-terminated UTF-16 field of ACapacity units; false
// (and the field empty) when it does not fit whole.
bool VdlUtf8ToUtf16(const std::string& AText, char16_t* VField, size_t ACapacity);
// "02 01 07": the bytes in upper-case hexadecimal, separated by spaces.
std::string VdlHexBytes(const uint8_t* AData, size_t ACount);
// "0x80040203".
std::string VdlHexCode(int32_t ACode);
// The system's message for an errno value.
std::string VdlSysText(int AErrno);
