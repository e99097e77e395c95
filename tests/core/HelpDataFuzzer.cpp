// Arbitrary bytes through everything that the help window reads out of a help
// file itself: the system record, the contents tree, page titles, entities,
// and the stream of objects from the reader process. The first byte picks
// the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "HtmlHelp.h"
#include "HtmlHelpData.h"

namespace {
void Require(bool ACondition) {
  if (!ACondition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(AData + 1), ASize - 1);
  switch (AData[0] % 5) {
    case 0: {
      THelpSystem s;
      ParseHelpSystem(input, s);
      Require(s.m_sTitle.size() <= input.size() && s.m_sDefaultTopic.find('\0') == std::string::npos);
      break;
    }
    case 1:
      for (const THelpTopic& t : ParseHelpContents(input)) Require(t.m_nLevel >= 0);
      break;
    case 2: Require(HtmlTitle(input).size() <= 4 * input.size()); break;
    case 3: {
      THelpObjects objects;
      size_t bytes = 0;
      if (ParseHelpObjects(input, objects))
        for (const auto& [path, data] : objects) bytes += path.size() + data.size();
      else
        Require(objects.empty());
      Require(bytes <= input.size());
      break;
    }
    default: Require(DecodeHtmlEntities(input).size() <= input.size() * 2); break;
  }
  return 0;
}
