#include "osCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

constexpr const char* kAnsiName = "WINDOWS-1251";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Handles input that iconv refused at the start of ARest: appends what
// stands for it and returns the bytes to skip, or 0 to give up.
using TBadInput = std::function<size_t(std::string_view ARest, std::string& VOut)>;

// False when the converter is missing or AOnBad gave up.
bool Convert(const char* AFrom, const char* ATo, std::string_view AIn, std::string& VOut, const TBadInput& AOnBad) {
  VOut.clear();
  iconv_t cd = iconv_open(ATo, AFrom);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(AIn.data());
  size_t inLeft = AIn.size();
  char buf[4096];
  bool ok = true;
  while (inLeft > 0) {
    char* out = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    int err = errno;
    VOut.append(buf, out - buf);
    if (r != static_cast<size_t>(-1) || err == E2BIG) continue;
    size_t skip = AOnBad(std::string_view(in, inLeft), VOut);
    if (skip == 0) {
      ok = false;
      break;
    }
    skip = std::min(skip, inLeft);
    in += skip;
    inLeft -= skip;
  }
  char* out = buf;
  size_t outLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  VOut.append(buf, out - buf);
  iconv_close(cd);
  return ok;
}

// The UTF-8 form of the C1 control U+0080..U+009F of the same number.
std::string C1Control(unsigned char AByte) { return {static_cast<char>(0xC2), static_cast<char>(AByte)}; }

size_t AnsiBadByte(std::string_view ARest, std::string& VOut) {
  unsigned char c = static_cast<unsigned char>(ARest[0]);
  if (c >= 0x80 && c <= 0x9F)
    VOut += C1Control(c);  // as Windows does for 0x98
  else
    VOut += kReplacement;
  return 1;
}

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

// Valid UTF-8 as it is; each broken sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view ABytes) {
  std::string out;
  size_t done = 0;  // the bytes before this are in out
  char32_t c;
  for (size_t pos = 0; pos < ABytes.size();) {
    const size_t from = pos;
    if (NextUtf8(ABytes, pos, c)) continue;
    out.append(ABytes.substr(done, from - done));
    out += kReplacement;
    done = pos;
  }
  if (done == 0) return std::string(ABytes);
  out.append(ABytes.substr(done));
  return out;
}

const char* Utf16Name(TTextEncoding AEncoding) { return AEncoding == TTextEncoding::Utf16BE ? "UTF-16BE" : "UTF-16LE"; }

}  // namespace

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

std::string OsDecodeText(TTextEncoding AEncoding, std::string_view ABytes) {
  std::string out;
  switch (AEncoding) {
    case TTextEncoding::Utf8: return ValidUtf8(ABytes);
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE:
      Convert(Utf16Name(AEncoding), "UTF-8", ABytes, out, [](std::string_view ARest, std::string& VOut) {
        VOut += kReplacement;
        return ARest.size() < 2 ? ARest.size() : size_t{2};
      });
      return out;
    default:
      if (!Convert(kAnsiName, "UTF-8", ABytes, out, AnsiBadByte)) {
        // No converter on this system: keep ASCII, mark the rest.
        out.clear();
        for (char c : ABytes)
          if (static_cast<unsigned char>(c) < 0x80)
            out += c;
          else
            out += kReplacement;
      }
      return out;
  }
}

bool OsEncodeText(TTextEncoding AEncoding, std::string_view AText, std::string& VBytes) {
  switch (AEncoding) {
    case TTextEncoding::Utf8: VBytes.assign(AText); return true;
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      const bool be = AEncoding == TTextEncoding::Utf16BE;
      return Convert("UTF-8", Utf16Name(AEncoding), AText, VBytes, [be](std::string_view, std::string& VOut) {
        VOut += be ? "\xFF\xFD" : "\xFD\xFF";
        return size_t{1};
      });
    }
    default:
      return Convert("UTF-8", kAnsiName, AText, VBytes, [](std::string_view ARest, std::string& VOut) -> size_t {
        // A C1 control that stands for an undefined byte goes back to that byte.
        if (ARest.size() < 2 || static_cast<unsigned char>(ARest[0]) != 0xC2) return 0;
        unsigned char c = static_cast<unsigned char>(ARest[1]);
        if (c < 0x80 || c > 0x9F) return 0;
        std::string one(1, static_cast<char>(c));
        if (OsDecodeText(TTextEncoding::Ansi, one) != C1Control(c)) return 0;
        VOut += one;
        return 2;
      });
  }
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
