// The user's folders on Windows: the known folders of the shell.

#include "osFolders.h"

#include "osWin32.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <random>

namespace {

std::string KnownFolder(REFKNOWNFOLDERID AId) {
  wchar_t* path = nullptr;
  std::string dir;
  if (SUCCEEDED(::SHGetKnownFolderPath(AId, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) dir = OsNarrowPath(path);
  ::CoTaskMemFree(path);
  return dir;
}

bool IsDir(const std::wstring& APath) {
  const DWORD a = ::GetFileAttributesW(APath.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string osTempDir() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
  return n > 0 && n <= MAX_PATH + 1 ? OsNarrowPath(std::wstring_view(buf, n)) : std::string("C:/Windows/Temp");
}

std::string osHomeDir() { return KnownFolder(FOLDERID_Profile); }

std::string osConfigHome() { return KnownFolder(FOLDERID_RoamingAppData); }

std::string osCacheHome() { return KnownFolder(FOLDERID_LocalAppData); }

bool osForceDirectories(const std::string& APath) {
  if (APath.empty()) return false;
  const std::wstring path = OsWide(APath);
  if (IsDir(path)) return true;
  // Each prefix ending before a separator, then the whole path; a drive
  // ("C:") or a server's share ("//host/share") is not made.
  for (size_t pos = path.find_first_of(L"/\\", 1);; pos = path.find_first_of(L"/\\", pos + 1)) {
    const std::wstring prefix = path.substr(0, pos);
    if (!prefix.empty() && prefix.back() != L':' && prefix.back() != L'/' && prefix.back() != L'\\' && !IsDir(prefix))
      ::CreateDirectoryW(prefix.c_str(), nullptr);  // the last one tells
    if (pos == std::wstring::npos) break;
  }
  return IsDir(path) || OsFailWithLastError();
}

std::string osMakePrivateDir(const std::string& APrefix) {
  // The user's own folders are closed to other users on Windows; the new
  // folder inherits that. The name is new: an existing one is never taken.
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = APrefix;
    for (int i = 0; i < 6; ++i) path += kChars[random() % (sizeof kChars - 1)];
    if (::CreateDirectoryW(OsWide(path).c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      OsFailWithLastError();
      return {};
    }
  }
  errno = EEXIST;
  return {};
}
