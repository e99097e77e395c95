#pragma once
// The version that the build writes into every executable it links, as major,
// minor, release and build in 16-bit words. On Linux it is an ELF note of
// owner "Pellox", type 1, whose descriptor holds the four words; on Windows
// the fixed file version of the VERSIONINFO resource.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The four words, or nothing when the file is no readable program of the
// system (little-endian ELF, Windows executable) or carries no version. Never fails on truncated or garbage files.
std::optional<std::array<uint16_t, 4>> osReadVersionNote(const std::string& AFileName);
