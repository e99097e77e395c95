/*
 * Tells whether a file or folder belongs to the user this process runs as, by comparing the owner
 * SID in its security descriptor with the SID in the process token; a failure to read either one
 * counts as not owned.
 */
#include "osFileOwner.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <vector>

#include "osCodePage.h"

namespace {

struct TCloseHandle {
  void operator()(HANDLE AHandle) const { ::CloseHandle(AHandle); }
};
using THandle = std::unique_ptr<void, TCloseHandle>;

// The user of this process's token; empty when it cannot be read.
std::vector<BYTE> ProcessUser() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const THandle hold(token);
  // The first call has no buffer and only reports the size needed; size stays 0 if even that
  // fails. The SID is reached through a pointer into this same buffer, so the caller must keep the
  // whole vector while using it.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (!size || !::GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  return user;
}

}  // namespace

bool OsOwnedByUser(const std::string& APath) {
  const std::u16string name = OsUtf8ToUtf16(APath);
  // The link itself, a folder as well as a file.
  HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()), READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const THandle hold(file);
  // Points into sd and is no copy, so the comparison has to come before LocalFree.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  const std::vector<BYTE> user = ProcessUser();
  const bool own = !user.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
  ::LocalFree(sd);
  return own;
}
