// Feeds arbitrary text to the XML parser, writes the tree back and parses
// that again: nothing may crash, hang or throw.

#include <cstddef>
#include <cstdint>
#include <string>

#include "uMemXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TMemXml xml("");
  xml.SetText(std::string(reinterpret_cast<const char*>(AData), ASize));
  std::string text;
  xml.GetText(text);
  xml.SetText(text);
  xml.RootNode().ChildNodes().FindNode("Pellox\\AppDoc", false);
  return 0;
}
