// The 8-bit code page and UTF-16 bytes through iconv.

#include "osCodePage.h"
#include "osUtf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

constexpr const char* kAnsiName = "WINDOWS-1251";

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
    VOut += OS_REPLACEMENT_UTF8;
  return 1;
}

const char* Utf16Name(TTextEncoding AEncoding) { return AEncoding == TTextEncoding::Utf16BE ? "UTF-16BE" : "UTF-16LE"; }

}  // namespace

std::string OsDecodeText(TTextEncoding AEncoding, std::string_view ABytes) {
  std::string out;
  switch (AEncoding) {
    case TTextEncoding::Utf8: return OsValidUtf8(ABytes);
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE:
      Convert(Utf16Name(AEncoding), "UTF-8", ABytes, out, [](std::string_view ARest, std::string& VOut) {
        VOut += OS_REPLACEMENT_UTF8;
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
            out += OS_REPLACEMENT_UTF8;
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
