// Fuzzes the language-file reader, the value escapes and property paths:
// arbitrary bytes must never crash, what is read is valid UTF-8, and decoding
// then encoding must round-trip. Run it with inputs up to 1 MiB, so that
// files of many sections reach the section index.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "LangFakes.h"
#include "osCodePage.h"
#include "uErrors.h"
#include "uIniLanguage.h"
#include "uUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  auto ini = TLangIniFile::FromBytes(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  auto form = MakeFakeMainForm();
  for (const char* section : {"Global", "Forms", "Strings"}) {
    for (const auto& line : ini->ReadSectionValues(section)) {
      if (OsDecodeText(TTextEncoding::Utf8, line.m_sName + line.m_sValue) != line.m_sName + line.m_sValue) std::abort();
      std::string text = TIniLanguage::DecodeStr(line.m_sValue);
      if (TIniLanguage::DecodeStr(TIniLanguage::EncodeStr(text)) != text) std::abort();
      // The component part of a key is not the reader's concern: every last
      // part is tried as a property path on the form and on its radio group.
      int pos = 1;
      std::string last;
      while (pos > 0) last = NextToken(line.m_sName, '-', pos);
      for (TLangComponent* target : {static_cast<TLangComponent*>(form.get()), form->FindComponent("rgExtConOpt")}) {
        try {
          SetPropertyByPath(target, last, text);
        } catch (const EConvertError&) {
        } catch (const EListError&) {}
      }
    }
  }
  ini->ReadString("Global", "LangId", "");
  return 0;
}
