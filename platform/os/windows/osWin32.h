#pragma once
// What the Windows twins share: UTF-8 <-> UTF-16 at the Win32 boundary, the
// system's errors as errno values and texts, and handles with one owner.
// Paths inside the program use "/" as on Linux; Win32 takes both separators.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

std::wstring OsWide(std::string_view AText);
std::string OsNarrow(std::wstring_view AText);
// A path of the system's in the program's form: "\" becomes "/", and a
// trailing separator goes (but for a drive's root, "C:/").
std::string OsNarrowPath(std::wstring_view APath);

// The errno value that stands for a Win32 error code (EIO for the rest).
int OsErrnoFromWin32(DWORD AError);
// Sets errno from GetLastError() and gives false, for failure paths.
bool OsFailWithLastError();
// The system's message for a Win32 error code, in UTF-8, without the line end.
std::string OsWin32ErrorText(DWORD AError);

// A kernel handle with one owner, closed when its holder goes.
class TOsHandle {
public:
  TOsHandle() = default;
  explicit TOsHandle(HANDLE AHandle) : m_hHandle(AHandle == INVALID_HANDLE_VALUE ? nullptr : AHandle) {}
  TOsHandle(TOsHandle&& AOther) noexcept : m_hHandle(std::exchange(AOther.m_hHandle, nullptr)) {}
  TOsHandle& operator=(TOsHandle&& AOther) noexcept {
    if (this != &AOther) Reset(std::exchange(AOther.m_hHandle, nullptr));
    return *this;
  }
  TOsHandle(const TOsHandle&) = delete;
  TOsHandle& operator=(const TOsHandle&) = delete;
  ~TOsHandle() { Reset(); }

  HANDLE Get() const { return m_hHandle; }
  explicit operator bool() const { return m_hHandle != nullptr; }
  void Reset(HANDLE AHandle = nullptr) {
    if (m_hHandle) ::CloseHandle(m_hHandle);
    m_hHandle = AHandle == INVALID_HANDLE_VALUE ? nullptr : AHandle;
  }

private:
  HANDLE m_hHandle = nullptr;
};
