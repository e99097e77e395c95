// The 8-bit code page through the system's own table (MultiByteToWideChar
// and WideCharToMultiByte of code page 1251), UTF-16 bytes in memory.

#include "osCodePage.h"
#include "osUtf8.h"
#include "osWin32.h"

namespace {

constexpr UINT kAnsiCodePage = 1251;

std::string Utf16Bytes(const std::u16string& AText, bool ABigEndian) {
  std::string bytes;
  bytes.reserve(AText.size() * 2);
  for (char16_t c : AText) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    bytes += ABigEndian ? hi : lo;
    bytes += ABigEndian ? lo : hi;
  }
  return bytes;
}

std::string Utf16FromBytes(std::string_view ABytes, bool ABigEndian) {
  std::u16string text;
  text.reserve(ABytes.size() / 2);
  for (size_t i = 0; i + 1 < ABytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(ABytes[i]), b = static_cast<unsigned char>(ABytes[i + 1]);
    text += static_cast<char16_t>(ABigEndian ? (a << 8) | b : (b << 8) | a);
  }
  std::string out = OsUtf16ToUtf8(text);
  if (ABytes.size() % 2 != 0) out += OS_REPLACEMENT_UTF8;  // an odd trailing byte
  return out;
}

}  // namespace

std::string OsDecodeText(TTextEncoding AEncoding, std::string_view ABytes) {
  switch (AEncoding) {
    case TTextEncoding::Utf8: return OsValidUtf8(ABytes);
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: return Utf16FromBytes(ABytes, AEncoding == TTextEncoding::Utf16BE);
    default: {
      // Every byte of 1251 has a character; its one undefined byte gives the
      // C1 control of the same number, so that it survives a round trip.
      if (ABytes.empty()) return {};
      const int n = static_cast<int>(ABytes.size());
      std::wstring wide(ABytes.size(), L'\0');
      const int got = ::MultiByteToWideChar(kAnsiCodePage, 0, ABytes.data(), n, wide.data(), n);
      wide.resize(got > 0 ? static_cast<size_t>(got) : 0);
      return OsNarrow(wide);
    }
  }
}

bool OsEncodeText(TTextEncoding AEncoding, std::string_view AText, std::string& VBytes) {
  switch (AEncoding) {
    case TTextEncoding::Utf8: VBytes.assign(AText); return true;
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE:
      VBytes = Utf16Bytes(OsUtf8ToUtf16(AText), AEncoding == TTextEncoding::Utf16BE);
      return true;
    default: {
      VBytes.clear();
      if (OsValidUtf8(AText) != AText) return false;
      const std::wstring wide = OsWide(AText);
      if (wide.empty()) return true;
      const int n = static_cast<int>(wide.size());
      BOOL usedDefault = FALSE;
      // No best fit: a character that 1251 lacks must not become a look-alike.
      const int len =
          ::WideCharToMultiByte(kAnsiCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr, &usedDefault);
      if (len <= 0 || usedDefault) return false;
      VBytes.resize(static_cast<size_t>(len));
      ::WideCharToMultiByte(kAnsiCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, VBytes.data(), len, nullptr,
                            &usedDefault);
      return !usedDefault;
    }
  }
}
