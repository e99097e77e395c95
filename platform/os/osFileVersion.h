#pragma once
// The version note that the build writes into every executable it links: an
// ELF note of owner "Pellox", type 1, whose descriptor holds major, minor,
// release and build as 16-bit words.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The note's four words, or nothing when the file is no readable little-endian
// ELF file or carries no such note. Never fails on truncated or garbage files.
std::optional<std::array<uint16_t, 4>> osReadVersionNote(const std::string& AFileName);
