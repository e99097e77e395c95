// CrackUrl on Windows: WinINet's splitter, which knows every scheme, with
// the parts decoded here as UTF-8 (its own decoding works on single bytes).
#include "uUtilsUrl.h"

// clang-format off
#include <windows.h>
#include <wininet.h>
// clang-format on

#include <cwchar>
#include <string>

#include "uErrors.h"
#include "uUtils.h"

namespace {

std::wstring Wide(const std::string& AText) {
  if (AText.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, AText.data(), static_cast<int>(AText.size()), nullptr, 0);
  if (n <= 0) throw EOSError("The address is no UTF-8 text.");
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, AText.data(), static_cast<int>(AText.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const wchar_t* AText, DWORD ALength) {
  if (!AText || ALength == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, AText, static_cast<int>(ALength), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, AText, static_cast<int>(ALength), text.data(), n, nullptr, nullptr);
  return text;
}

// "%41" and the like to their bytes; a NUL, or a "%" without two hex digits, does not decode.
std::string Decoded(const std::string& AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '%') {
      out += AText[i];
      continue;
    }
    const int high = i + 2 < AText.size() ? HexDigitValue(AText[i + 1]) : -1;
    const int low = high >= 0 ? HexDigitValue(AText[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) throw EOSError("Bad escape in \"" + OutsideText(AText) + "\".");
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

void CrackUrl(const std::string& AUrl, std::string* VScheme, std::string* VHost, std::string* VUser,
              std::string* VPassword, std::string* VPath, std::string* VExtraInfo, uint16_t* VPort) {
  const std::wstring url = Wide(AUrl);
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength =
      parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (url.empty() || !InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
      parts.dwSchemeLength == 0 || parts.dwHostNameLength == 0)
    throw EOSError("\"" + OutsideText(AUrl) + "\" is no address.");
  // WinINet keeps the port's last 16 bits; a larger one is no port.
  const wchar_t* port = parts.lpszHostName + parts.dwHostNameLength;
  if (*port == L':' && std::wcstoul(port + 1, nullptr, 10) > 65535)
    throw EOSError("\"" + OutsideText(AUrl) + "\" names no port.");
  const std::string path = Decoded(Utf8(parts.lpszUrlPath, parts.dwUrlPathLength));
  const std::string extra = Decoded(Utf8(parts.lpszExtraInfo, parts.dwExtraInfoLength));
  if (VScheme) *VScheme = Utf8(parts.lpszScheme, parts.dwSchemeLength);
  if (VHost) *VHost = Decoded(Utf8(parts.lpszHostName, parts.dwHostNameLength));
  if (VUser) *VUser = Decoded(Utf8(parts.lpszUserName, parts.dwUserNameLength));
  if (VPassword) *VPassword = Decoded(Utf8(parts.lpszPassword, parts.dwPasswordLength));
  if (VPath) *VPath = path.empty() ? "/" : path;
  if (VExtraInfo) *VExtraInfo = extra;
  if (VPort) *VPort = parts.nPort;  // 0 for a scheme without a default port
}
