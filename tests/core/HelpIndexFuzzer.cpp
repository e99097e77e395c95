// Arbitrary objects as a help file's full-text index: the input is a stream of
// objects as the reader process hands them over (HtmlHelp.h), such as the
// index objects of a real file; a search over it finds only pages that the
// page table names, and never crashes or loops.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "HtmlHelp.h"
#include "HtmlHelpIndex.h"

namespace {
void Require(bool ACondition) {
  if (!ACondition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  THelpObjects objects;
  if (!ParseHelpObjects(std::string_view(reinterpret_cast<const char*>(AData), ASize), objects)) return 0;
  THelpIndex index;
  const bool read = index.Read(objects);
  Require(read != index.Empty());
  for (const char* word : {"", "a", "busy", "занят", "second"})
    for (const THelpHit& hit : index.Find({word}))
      Require(!hit.m_sPage.empty() && hit.m_sPage[0] == '/' && hit.m_nCount > 0);
  return 0;
}
