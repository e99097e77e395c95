// What both systems' code-page units share: byte-order marks, UTF-8 checks
// and UTF-8 <-> UTF-16 in memory.

#include "osCodePage.h"
#include "osUtf8.h"

namespace {

// Decodes the UTF-8 sequence at AText[VPos] into VCode and moves VPos past
// it. A broken one gives false and U+FFFD and moves past its longest valid
// beginning (at least one byte), as the Unicode standard recommends: overlong
// forms, surrogates and values above U+10FFFF are broken too.
bool NextUtf8(std::string_view AText, size_t& VPos, char32_t& VCode) {
  VCode = 0xFFFD;
  const auto b = static_cast<unsigned char>(AText[VPos++]);
  int nMore;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b < 0x80) {
    nMore = 0;
  } else if (b >= 0xC2 && b <= 0xDF) {
    nMore = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    nMore = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    nMore = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return false;
  }
  char32_t c = nMore == 0 ? b : b & (0x3F >> nMore);
  for (int k = 0; k < nMore; ++k, lo = 0x80, hi = 0xBF) {
    if (VPos >= AText.size()) return false;
    const auto d = static_cast<unsigned char>(AText[VPos]);
    if (d < lo || d > hi) return false;
    c = (c << 6) | (d & 0x3F);
    ++VPos;
  }
  VCode = c;
  return true;
}

}  // namespace

std::string OsValidUtf8(std::string_view ABytes) {
  std::string out;
  size_t done = 0;  // the bytes before this are in out
  char32_t c;
  for (size_t pos = 0; pos < ABytes.size();) {
    const size_t from = pos;
    if (NextUtf8(ABytes, pos, c)) continue;
    out.append(ABytes.substr(done, from - done));
    out += OS_REPLACEMENT_UTF8;
    done = pos;
  }
  if (done == 0) return std::string(ABytes);
  out.append(ABytes.substr(done));
  return out;
}

std::string_view OsEncodingPreamble(TTextEncoding AEncoding) {
  switch (AEncoding) {
    case TTextEncoding::Utf8: return "\xEF\xBB\xBF";
    case TTextEncoding::Utf16LE: return "\xFF\xFE";
    case TTextEncoding::Utf16BE: return "\xFE\xFF";
    default: return {};
  }
}

TTextEncoding OsDetectPreamble(std::string_view ABytes) {
  for (TTextEncoding e : {TTextEncoding::Utf8, TTextEncoding::Utf16LE, TTextEncoding::Utf16BE})
    if (ABytes.starts_with(OsEncodingPreamble(e))) return e;
  return TTextEncoding::None;
}

bool OsFitsAnsi(std::string_view AText) {
  std::string bytes;
  return OsEncodeText(TTextEncoding::Ansi, AText, bytes);
}

namespace {

void AppendUtf8(std::string& VText, char32_t ACode) {
  if (ACode < 0x80) {
    VText += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    VText += static_cast<char>(0xC0 | (ACode >> 6));
    VText += static_cast<char>(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    VText += static_cast<char>(0xE0 | (ACode >> 12));
    VText += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    VText += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    VText += static_cast<char>(0xF0 | (ACode >> 18));
    VText += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
    VText += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    VText += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

}  // namespace

std::u16string OsUtf8ToUtf16(std::string_view AText) {
  std::u16string s;
  for (size_t i = 0; i < AText.size();) {
    char32_t c;
    NextUtf8(AText, i, c);
    if (c >= 0x10000) {
      s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      s += static_cast<char16_t>(c);
    }
  }
  return s;
}

std::string OsUtf16ToUtf8(std::u16string_view AText) {
  std::string sText;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(sText, c);
  }
  return sText;
}
