#pragma once
// The request by which a second copy of the program hands its document to
// the running one: a kind (the copy-data request's dwData) and a block of
// bytes (its cbData bytes). The second copy encodes it, the running copy's
// window decodes it; what one encodes the other decodes to the same path.
//
// The block of kind COPYDATA_OPEN_DOC holds COPYDATA_PATH_UNITS UTF-16 units
// in the machine's byte order, the path zero-terminated and the rest zeros;
// an empty path only asks the running copy to come to the front. A path that
// this block cannot carry as it is (no UTF-8, or as many units as the block
// or more) goes as kind COPYDATA_OPEN_DOC_BYTES: the path's bytes as they
// are, without a terminating zero.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr uintptr_t COPYDATA_OPEN_DOC = 1;
inline constexpr size_t COPYDATA_PATH_UNITS = 261;  // UTF-16 units of the block
inline constexpr uintptr_t COPYDATA_OPEN_DOC_BYTES = 0x101;

struct THandOver {
  uintptr_t m_nKind = COPYDATA_OPEN_DOC;
  std::string m_sBlock;
  // False when the path has more than the channel's AMaxBytes: the block is
  // then empty, which brings the running copy to the front and opens nothing.
  bool m_fWhole = true;
};

// APath: the document's absolute path, or empty for none.
THandOver EncodeHandOver(const std::string& APath, size_t AMaxBytes);
// The path a request names; empty: only come to the front; none: the request
// is not one of these (another kind, a block too short, a zero in a path of
// bytes) and is ignored.
std::optional<std::string> DecodeHandOver(uintptr_t AKind, std::string_view ABlock);
