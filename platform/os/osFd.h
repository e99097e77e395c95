#pragma once
// A file descriptor with one owner: closed when its holder goes, moved but
// never copied. Close() gives the error of the close itself, which may be the
// first to report a failed delayed write.

#include <unistd.h>

#include <utility>

class TOsFd {
public:
  TOsFd() = default;
  explicit TOsFd(int AFd) : m_hFd(AFd) {}
  TOsFd(TOsFd&& AOther) noexcept : m_hFd(std::exchange(AOther.m_hFd, -1)) {}
  TOsFd& operator=(TOsFd&& AOther) noexcept {
    if (this != &AOther) Reset(std::exchange(AOther.m_hFd, -1));
    return *this;
  }
  TOsFd(const TOsFd&) = delete;
  TOsFd& operator=(const TOsFd&) = delete;
  ~TOsFd() { Reset(); }

  int Get() const { return m_hFd; }
  bool IsValid() const { return m_hFd >= 0; }
  explicit operator bool() const { return IsValid(); }

  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(m_hFd, -1); }
  // Closes the held descriptor (errors ignored) and takes AFd.
  void Reset(int AFd = -1) {
    if (m_hFd >= 0) ::close(m_hFd);
    m_hFd = AFd;
  }
  // 0, or -1 with errno set; the holder is empty afterwards either way.
  int Close() { return m_hFd < 0 ? 0 : ::close(std::exchange(m_hFd, -1)); }

private:
  int m_hFd = -1;
};
