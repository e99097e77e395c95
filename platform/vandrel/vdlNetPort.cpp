// Network port names, the same on every system.
#include "vdlNetPort.h"

#include "Vandrel.h"
#include "vdlClock.h"
#include "vdlErrors.h"
#include "vdlNegotiation.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr const char* VDL_SCHEMES[] = {"rfc2217://", "socket://"};

size_t SchemeLength(const std::string& AText, size_t AStart) {
  for (const char* sScheme : VDL_SCHEMES) {
    const std::string s = sScheme;
    if (AText.compare(AStart, s.size(), s) == 0) return s.size();
  }
  return 0;
}

bool IsDigits(const std::string& AText) {
  return !AText.empty() && AText.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool VdlIsNetworkName(const std::string& AName) { return SchemeLength(AName, 0) != 0; }

bool VdlParseNetworkName(const std::string& AName, TVdlNetAddress& VAddress) {
  const size_t nScheme = SchemeLength(AName, 0);
  if (!nScheme) return false;
  TVdlNetAddress a;
  a.m_fTelnet = AName.compare(0, nScheme, VDL_SCHEMES[0]) == 0;
  a.m_sShown = AName.substr(nScheme);
  const std::string& s = a.m_sShown;
  size_t nColon;
  if (!s.empty() && s[0] == '[') {
    const size_t nClose = s.find(']');
    if (nClose == std::string::npos || nClose + 1 >= s.size() || s[nClose + 1] != ':') return false;
    a.m_sHost = s.substr(1, nClose - 1);
    nColon = nClose + 1;
    if (a.m_sHost.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
  } else {
    nColon = s.find(':');
    if (nColon == std::string::npos) return false;
    a.m_sHost = s.substr(0, nColon);
    // A host name, or an IPv4 address: letters, digits, '-', '.', '_'.
    for (char c : a.m_sHost)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) return false;
  }
  a.m_sPort = s.substr(nColon + 1);
  if (a.m_sHost.empty() || !IsDigits(a.m_sPort) || a.m_sPort.size() > 5) return false;
  const long nPort = std::stol(a.m_sPort);
  if (nPort < 1 || nPort > 65535) return false;
  VAddress = std::move(a);
  return true;
}

size_t VdlNetworkNameEnd(const std::string& AList, size_t AStart) {
  const size_t nScheme = SchemeLength(AList, AStart);
  if (!nScheme) return AStart;
  size_t i = AStart + nScheme;
  if (i < AList.size() && AList[i] == '[') {
    i = AList.find(']', i);
    if (i == std::string::npos) return AList.size();
  }
  i = AList.find(':', i);
  if (i == std::string::npos) return AList.size();
  const size_t nEnd = AList.find(':', i + 1);
  return nEnd == std::string::npos ? AList.size() : nEnd;
}


int32_t VdlConnectFailure(const TVdlNetAddress& A, const std::string& AWhy) {
  return VdlFail(VDL_E_NET_CONNECT, "Cannot connect to " + A.m_sShown + ": " + AWhy + ".");
}

bool VdlRunWithin(std::function<void()> AWork, uint64_t ADeadline) {
  struct TState {
    std::mutex m_oMutex;
    std::condition_variable m_oDone;
    bool m_fDone = false;
  };
  auto pState = std::make_shared<TState>();
  auto run = [pState, fnWork = std::move(AWork)] {
    fnWork();
    std::lock_guard<std::mutex> oLock(pState->m_oMutex);
    pState->m_fDone = true;
    pState->m_oDone.notify_all();
  };
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    run();  // no thread to be had: the work's own time-outs bound it
  }
  std::unique_lock<std::mutex> oLock(pState->m_oMutex);
  const uint64_t nNow = VdlNowMs();
  return pState->m_oDone.wait_for(oLock, std::chrono::milliseconds(ADeadline > nNow ? ADeadline - nNow : 0),
                                  [&] { return pState->m_fDone; });
}

int32_t VdlNegotiate(const TVdlNetAddress& A, const TVdlLineSettings& S, TVdlNetLink& ALink, TVdlTelnet& VTelnet) {
  TVdlNegotiation oNegotiation(A.m_sShown, S, VTelnet);
  const uint64_t nDeadline = VdlNowMs() + VDL_NEGOTIATE_MS;
  auto send = [&](const TVdlBytes& ABytes) -> int32_t {
    const std::string sFailure = ALink.m_fnSend(ABytes, nDeadline);
    return sFailure.empty() ? 0 : VdlConnectFailure(A, sFailure);
  };
  if (int32_t r = send(oNegotiation.Start())) return r;
  while (!oNegotiation.Done()) {
    uint8_t aChunk[512];
    std::string sFailure;
    const int nRead = ALink.m_fnReceive(aChunk, sizeof aChunk, nDeadline, sFailure);
    if (nRead == VDL_NET_TIMED_OUT) return oNegotiation.TimedOut();
    if (nRead < 0) return VdlConnectFailure(A, sFailure);
    if (nRead == 0)
      return VdlFail(VDL_E_NET_PROTOCOL,
                     "The server at " + A.m_sShown + " closed the connection during the RFC 2217 negotiation.");
    TVdlBytes aSend;
    const int32_t r = oNegotiation.Take(aChunk, static_cast<size_t>(nRead), aSend);
    if (int32_t w = send(aSend)) return w;
    if (r) return r;
  }
  return 0;
}
