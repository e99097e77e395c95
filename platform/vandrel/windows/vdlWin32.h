#pragma once
// Helpers of the Windows twins: UTF-16 at the Win32 boundary, the system's
// messages, handles with one owner.

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
// (apart, so that the order stays)
#include <windows.h>

#include <string>
#include <utility>

// UTF-8 to the UTF-16 of the W functions, and back.
std::wstring VdlWide(const std::string& AText);
std::string VdlNarrow(const std::wstring& AText);
// The system's message for a Win32 (or Winsock) error code, from FormatMessageW.
std::string VdlWin32Text(DWORD AError);

// A kernel handle with one owner, closed when its holder goes.
class TVdlHandle {
public:
  TVdlHandle() = default;
  explicit TVdlHandle(HANDLE AHandle) : m_h(AHandle == INVALID_HANDLE_VALUE ? nullptr : AHandle) {}
  TVdlHandle(TVdlHandle&& AOther) noexcept : m_h(std::exchange(AOther.m_h, nullptr)) {}
  TVdlHandle& operator=(TVdlHandle&& AOther) noexcept {
    if (this != &AOther) Reset(std::exchange(AOther.m_h, nullptr));
    return *this;
  }
  TVdlHandle(const TVdlHandle&) = delete;
  TVdlHandle& operator=(const TVdlHandle&) = delete;
  ~TVdlHandle() { Reset(); }

  HANDLE Get() const { return m_h; }
  explicit operator bool() const { return m_h != nullptr; }
  void Reset(HANDLE AHandle = nullptr) {
    if (m_h) CloseHandle(m_h);
    m_h = AHandle;
  }

private:
  HANDLE m_h = nullptr;
};
