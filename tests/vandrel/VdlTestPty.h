#pragma once
// A pseudo-terminal for the port tests: the test plays the far end on the
// master side, the library opens the slave (or a symlink to it).

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Vandrel.h"

class TTestPty {
public:
  TTestPty() {
    m_hMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_hMaster < 0 || grantpt(m_hMaster) != 0 || unlockpt(m_hMaster) != 0) return;
    char aName[128];
    if (ptsname_r(m_hMaster, aName, sizeof aName) == 0) m_sSlave = aName;
    // The master's own line discipline must not echo or translate either.
    termios oTerm{};
    tcgetattr(m_hMaster, &oTerm);
    cfmakeraw(&oTerm);
    tcsetattr(m_hMaster, TCSANOW, &oTerm);
  }
  ~TTestPty() { CloseMaster(); }
  TTestPty(const TTestPty&) = delete;
  TTestPty& operator=(const TTestPty&) = delete;

  bool Ok() const { return m_hMaster >= 0 && !m_sSlave.empty(); }
  const std::string& SlavePath() const { return m_sSlave; }
  int Master() const { return m_hMaster; }

  void CloseMaster() {
    if (m_hMaster >= 0) ::close(m_hMaster);
    m_hMaster = -1;
  }

  bool Send(const std::vector<uint8_t>& AData) {
    return ::write(m_hMaster, AData.data(), AData.size()) == static_cast<ssize_t>(AData.size());
  }

  // What the library sent, once ACount bytes arrived or the deadline passed.
  std::vector<uint8_t> Receive(size_t ACount, int ATimeoutMs = 5000) {
    std::vector<uint8_t> aData;
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (aData.size() < ACount && std::chrono::steady_clock::now() < tEnd) {
      pollfd oFd{m_hMaster, POLLIN, 0};
      if (::poll(&oFd, 1, 50) <= 0) continue;
      uint8_t aBuf[256];
      ssize_t n = ::read(m_hMaster, aBuf, sizeof aBuf);
      if (n > 0) aData.insert(aData.end(), aBuf, aBuf + n);
    }
    return aData;
  }

private:
  int m_hMaster = -1;
  std::string m_sSlave;
};

// A private folder for files of one test. Short and under /tmp whatever
// TMPDIR says: its paths become port names, which the records cut off.
class TTestDir : public TTempDir {
public:
  TTestDir() : TTempDir("vdl-", "/tmp") {}
};

inline std::u16string ToU16(const std::string& AText) {
  return std::u16string(AText.begin(), AText.end());  // the test paths are ASCII
}

// Opens the port APath at 9600 baud with the stop-bits code AStopBits (0 one, 2 two).
inline int32_t OpenTestPort(const std::string& APath, uintptr_t& VPort, uint8_t AStopBits = 0) {
  const std::u16string sName = ToU16(APath);
  TVdlPortParams oParams{};
  oParams.m_pName = sName.c_str();
  oParams.m_nKind = VDL_PORT_KIND_SERIAL;
  oParams.m_nBaudRate = 9600;
  oParams.m_nStopBits = AStopBits;
  return VDL_Port_Open(&VPort, &oParams);
}
