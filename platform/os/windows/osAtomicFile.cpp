// Files read and written whole on Windows. A replacement goes to a temporary
// file in the target's folder, is flushed, and takes the target's place with
// ReplaceFileW, which keeps the target's attributes and access rights; a new
// file moves into place with MoveFileExW. A failure before that leaves the
// target as it was and removes the temporary file.

#include "osAtomicFile.h"

#include "osWin32.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace {

TOsFileResult Failure(DWORD AError) { return {OsErrnoFromWin32(AError), OsWin32ErrorText(AError)}; }
TOsFileResult LastFailure() { return Failure(::GetLastError()); }
TOsFileResult NotRegular() { return {EINVAL, "Not a regular file"}; }
TOsFileResult IsFolder() { return {EISDIR, "Is a directory"}; }

TOsFileResult TooLarge(size_t AMaxBytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  const std::string limit = AMaxBytes % kMiB == 0 && AMaxBytes > 0 ? std::to_string(AMaxBytes / kMiB) + " MiB"
                                                                   : std::to_string(AMaxBytes) + " bytes";
  return {EFBIG, "File too large (more than " + limit + ")"};
}

// What stands at APath: a folder, something else, or nothing (false).
bool Attributes(const std::wstring& APath, DWORD& VAttributes) {
  VAttributes = ::GetFileAttributesW(APath.c_str());
  return VAttributes != INVALID_FILE_ATTRIBUTES;
}

// Only files on a disk: a device name (NUL, COM1) or a pipe is none.
bool IsDiskFile(HANDLE AFile) { return ::GetFileType(AFile) == FILE_TYPE_DISK; }

TOsHandle OpenForReading(const std::wstring& APath) {
  return TOsHandle(::CreateFileW(APath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A new, unique file beside ATarget: the target's name with a "." before and
// ".tmp" and six digits after.
TOsHandle CreateTemp(const std::wstring& ATarget, std::wstring& VName) {
  static std::atomic<unsigned> s_nCounter{0};
  const size_t slash = ATarget.find_last_of(L"/\\");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : ATarget.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? ATarget : ATarget.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned salt =
        static_cast<unsigned>(::GetCurrentProcessId()) * 2654435761u ^ ::GetTickCount() ^ (s_nCounter++ * 40503u);
    wchar_t digits[8];
    std::swprintf(digits, 8, L"%06u", salt % 1000000u);
    VName = folder + L"." + name + L".tmp" + digits;
    TOsHandle file(::CreateFileW(VName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return TOsHandle();
}

bool WriteAll(HANDLE AFile, std::string_view ABytes) {
  while (!ABytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(ABytes.size(), 1u << 30));
    if (!::WriteFile(AFile, ABytes.data(), chunk, &written, nullptr)) return false;
    ABytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool OsFileExists(const std::string& APath) {
  if (APath.empty()) return false;
  DWORD attributes;
  if (Attributes(OsWide(APath), attributes)) return true;
  const DWORD err = ::GetLastError();
  return err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND && err != ERROR_INVALID_NAME;
}

TOsFileResult OsOpenRegularFile(const std::string& APath, int AFlags, TOsFd& VFd, mode_t AMode) {
  VFd.Reset();
  const std::wstring path = OsWide(APath);
  DWORD attributes;
  if (Attributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return IsFolder();
  // The C runtime's descriptor, as on Linux; not handed to started programs.
  const int pmode = (AMode & 0200) ? _S_IREAD | _S_IWRITE : _S_IREAD;
  TOsFd fd(::_wopen(path.c_str(), AFlags | O_BINARY | O_NOINHERIT, pmode));
  if (!fd) return {errno, std::generic_category().message(errno)};
  if (!IsDiskFile(reinterpret_cast<HANDLE>(::_get_osfhandle(fd.Get())))) return NotRegular();
  VFd = std::move(fd);
  return {};
}

TOsFileResult OsReadFile(const std::string& APath, std::string& VBytes, size_t AMaxBytes) {
  VBytes.clear();
  const std::wstring path = OsWide(APath);
  DWORD attributes;
  if (Attributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return IsFolder();
  TOsHandle file = OpenForReading(path);
  if (!file) return LastFailure();
  if (!IsDiskFile(file.Get())) return NotRegular();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) return LastFailure();
  if (static_cast<uint64_t>(size.QuadPart) > AMaxBytes) return TooLarge(AMaxBytes);
  VBytes.reserve(static_cast<size_t>(size.QuadPart));
  char buf[65536];
  // One byte beyond the limit tells a file that grew meanwhile.
  while (VBytes.size() <= AMaxBytes) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buf, AMaxBytes + 1 - VBytes.size()));
    if (!::ReadFile(file.Get(), buf, want, &n, nullptr)) {
      VBytes.clear();
      return LastFailure();
    }
    if (n == 0) return {};
    VBytes.append(buf, n);
  }
  VBytes.clear();
  return TooLarge(AMaxBytes);
}

TOsFileResult OsReplaceFile(const std::string& APath, std::string_view ABytes) {
  if (APath.empty()) return Failure(ERROR_FILE_NOT_FOUND);
  const std::wstring target = OsWide(APath);
  DWORD attributes;
  const bool existed = Attributes(target, attributes);
  if (existed) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return IsFolder();
    // Refused as a program that opens it for writing would be.
    TOsHandle probe(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) return LastFailure();
    if (!IsDiskFile(probe.Get())) return NotRegular();
  }
  std::wstring temp;
  TOsHandle file = CreateTemp(target, temp);
  if (!file) return LastFailure();
  auto fail = [&](DWORD AError) {
    file.Reset();
    ::DeleteFileW(temp.c_str());
    return Failure(AError);
  };
  if (!WriteAll(file.Get(), ABytes) || !::FlushFileBuffers(file.Get())) return fail(::GetLastError());
  file.Reset();
  const bool placed =
      existed ? ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)
              : ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!placed) return fail(::GetLastError());
  return {};
}
