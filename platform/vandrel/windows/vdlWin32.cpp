/*
 * Converts text between UTF-8 and the wide strings of Win32, and turns system error codes into
 * message text without the closing punctuation.
 */
#include "vdlWin32.h"

#include "osCodePage.h"

#include <cstdio>

std::wstring VdlWide(const std::string& AText) {
  // On Windows wchar_t is a UTF-16 unit, so the units are copied one by one and surrogate pairs
  // survive.
  const std::u16string s = OsUtf8ToUtf16(AText);
  return std::wstring(s.begin(), s.end());
}

std::string VdlNarrow(const std::wstring& AText) { return OsUtf16ToUtf8(std::u16string(AText.begin(), AText.end())); }

std::string VdlWin32Text(DWORD AError) {
  wchar_t* pText = nullptr;
  // With ALLOCATE_BUFFER the system stores its own buffer's address in pText, hence the cast; that
  // buffer must go back through LocalFree.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                 nullptr, AError, 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
  std::wstring sText = n && pText ? std::wstring(pText, n) : std::wstring();
  if (pText) LocalFree(pText);
  // The messages end in a full stop and blanks; the callers add their own.
  while (!sText.empty() &&
         (sText.back() == L' ' || sText.back() == L'.' || sText.back() == L'\r' || sText.back() == L'\n'))
    sText.pop_back();
  if (!sText.empty()) return VdlNarrow(sText);
  // A code without a system message still gives a text with its number.
  char aBuf[32];
  std::snprintf(aBuf, sizeof aBuf, "system error %lu", static_cast<unsigned long>(AError));
  return aBuf;
}
