// Feeds arbitrary bytes to the XML store as a file's content (mark, encoding,
// text): nothing may crash or hang, every text the store holds is valid
// UTF-8, and what it would write decodes back to the text it wrote.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "osCodePage.h"
#include "uMemXml.h"

namespace {

bool IsUtf8(const std::string& AText) { return OsDecodeText(TTextEncoding::Utf8, AText) == AText; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TMemXml xml("");
  xml.SetBytes(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  std::string text, bytes;
  xml.GetText(text);
  if (!IsUtf8(text)) std::abort();
  xml.GetBytes(bytes);
  std::string_view body(bytes);
  const TTextEncoding written = OsDetectPreamble(body);
  body.remove_prefix(OsEncodingPreamble(written).size());
  if (OsDecodeText(written == TTextEncoding::None ? TTextEncoding::Ansi : written, body) != text) std::abort();
  return 0;
}
