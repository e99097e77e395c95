#include "vdlNetPort.h"

#include "Vandrel.h"
#include "vdlErrors.h"
#include "vdlFdIo.h"
#include "vdlLineSettings.h"
#include "vdlLog.h"
#include "vdlNegotiation.h"
#include "vdlText.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>


namespace {

constexpr const char* VDL_SCHEMES[] = {"rfc2217://", "socket://"};

// A dead peer shows within about half a minute of silence on an idle line.
constexpr int VDL_KEEPIDLE_S = 15, VDL_KEEPINTVL_S = 5, VDL_KEEPCNT = 3;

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

int32_t ConnectFailure(const TVdlNetAddress& A, const std::string& AWhy) {
  return VdlFail(VDL_E_NET_CONNECT, "Cannot connect to " + A.m_sShown + ": " + AWhy + ".");
}

int32_t ProtocolFailure(const TVdlNetAddress& A, const std::string& AWhy) {
  return VdlFail(VDL_E_NET_PROTOCOL, "The server at " + A.m_sShown + " " + AWhy + ".");
}

// One address: 0 with the socket in VFd, else the errno of the attempt.
int ConnectTo(const addrinfo& AInfo, uint64_t ADeadline, TOsFd& VFd) {
  TOsFd fd(::socket(AInfo.ai_family, AInfo.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, AInfo.ai_protocol));
  if (!fd) return errno;
  if (::connect(fd.Get(), AInfo.ai_addr, AInfo.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    const int n = VdlWaitFd(fd.Get(), POLLOUT, ADeadline);
    if (n <= 0) return n == 0 ? ETIMEDOUT : errno;
    int nErr = 0;
    socklen_t nLen = sizeof nErr;
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &nErr, &nLen) != 0) return errno;
    if (nErr) return nErr;
  }
  VFd = std::move(fd);
  return 0;
}

// Frames are a few bytes each way: no Nagle delay; keep-alive finds a peer
// that went away while the line is idle.
void TuneSocket(int AFd) {
  const int nOne = 1;
  setsockopt(AFd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof nOne);
  setsockopt(AFd, SOL_SOCKET, SO_KEEPALIVE, &nOne, sizeof nOne);
  setsockopt(AFd, IPPROTO_TCP, TCP_KEEPIDLE, &VDL_KEEPIDLE_S, sizeof VDL_KEEPIDLE_S);
  setsockopt(AFd, IPPROTO_TCP, TCP_KEEPINTVL, &VDL_KEEPINTVL_S, sizeof VDL_KEEPINTVL_S);
  setsockopt(AFd, IPPROTO_TCP, TCP_KEEPCNT, &VDL_KEEPCNT, sizeof VDL_KEEPCNT);
}

// One name lookup, shared by the open that waits for it and the thread that
// does it: an open that gives up leaves the thread to end with the resolver.
struct TVdlLookup {
  std::mutex m_oMutex;
  std::condition_variable m_oDone;
  bool m_fDone = false;
  int m_nGai = 0;
  int m_nErrno = 0;
  addrinfo* m_pList = nullptr;
  ~TVdlLookup() {
    if (m_pList) freeaddrinfo(m_pList);
  }
};

// The addresses of A by ADeadline: getaddrinfo's code and VList (the
// caller frees it); EAI_AGAIN with VTimedOut when the name server did not
// answer in time. A numeric host is no lookup.
int Lookup(const TVdlNetAddress& A, uint64_t ADeadline, addrinfo*& VList, int& VErrno, bool& VTimedOut) {
  addrinfo oHints{};
  oHints.ai_family = AF_UNSPEC;
  oHints.ai_socktype = SOCK_STREAM;
  oHints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
  VTimedOut = false;
  VList = nullptr;
  if (getaddrinfo(A.m_sHost.c_str(), A.m_sPort.c_str(), &oHints, &VList) == 0) return 0;
  oHints.ai_flags = AI_NUMERICSERV;
  auto pLookup = std::make_shared<TVdlLookup>();
  auto run = [pLookup, oHints, sHost = A.m_sHost, sPort = A.m_sPort] {
    addrinfo* pList = nullptr;
    const int nGai = getaddrinfo(sHost.c_str(), sPort.c_str(), &oHints, &pList);
    const int nErrno = errno;
    std::lock_guard<std::mutex> oLock(pLookup->m_oMutex);
    pLookup->m_nGai = nGai;
    pLookup->m_nErrno = nErrno;
    pLookup->m_pList = pList;
    pLookup->m_fDone = true;
    pLookup->m_oDone.notify_all();
  };
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    run();  // no thread to be had: the resolver's own time-outs bound it
  }
  std::unique_lock<std::mutex> oLock(pLookup->m_oMutex);
  const uint64_t nNow = VdlNowMs();
  if (!pLookup->m_oDone.wait_for(oLock, std::chrono::milliseconds(ADeadline > nNow ? ADeadline - nNow : 0),
                                 [&] { return pLookup->m_fDone; })) {
    VTimedOut = true;
    return EAI_AGAIN;
  }
  VErrno = pLookup->m_nErrno;
  VList = std::exchange(pLookup->m_pList, nullptr);
  return pLookup->m_nGai;
}

// The lookup and the connection together within VDL_CONNECT_MS: a name
// server that does not answer costs no more than a host that does not.
int32_t Connect(const TVdlNetAddress& A, TOsFd& VFd) {
  const uint64_t nDeadline = VdlNowMs() + VDL_CONNECT_MS;
  addrinfo* pList = nullptr;
  int nErrno = 0;
  bool fTimedOut = false;
  const int nGai = Lookup(A, nDeadline, pList, nErrno, fTimedOut);
  if (fTimedOut)
    return ConnectFailure(A, "the name server did not answer for " + A.m_sHost + " within " +
                                 std::to_string(VDL_CONNECT_MS / 1000) + " s");
  if (nGai == EAI_NONAME || nGai == EAI_NODATA)
    return ConnectFailure(A, "unknown host " + A.m_sHost + " (" + gai_strerror(nGai) + ")");
  if (nGai == EAI_MEMORY) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot connect to " + A.m_sShown + ": out of memory.");
  if (nGai != 0)
    return ConnectFailure(A, "the host " + A.m_sHost + " cannot be looked up (" +
                                 (nGai == EAI_SYSTEM ? VdlSysText(nErrno) : std::string(gai_strerror(nGai))) + ")");
  int nErr = ENETUNREACH;
  for (const addrinfo* p = pList; p; p = p->ai_next)
    if ((nErr = ConnectTo(*p, nDeadline, VFd)) == 0) break;
  freeaddrinfo(pList);
  if (nErr) return ConnectFailure(A, VdlSysText(nErr));
  TuneSocket(VFd.Get());
  return 0;
}

int32_t Send(const TVdlNetAddress& A, int AFd, const TVdlBytes& ABytes, uint64_t ADeadline) {
  if (int nErr = VdlWriteAll(AFd, true, ABytes.data(), ABytes.size(), ADeadline))
    return ConnectFailure(A, VdlSysText(nErr));
  return 0;
}

// The negotiation over the socket, within VDL_NEGOTIATE_MS.
int32_t Negotiate(const TVdlNetAddress& A, const TVdlLineSettings& S, int AFd, TVdlTelnet& VTelnet) {
  TVdlNegotiation oNegotiation(A.m_sShown, S, VTelnet);
  const uint64_t nDeadline = VdlNowMs() + VDL_NEGOTIATE_MS;
  if (int32_t r = Send(A, AFd, oNegotiation.Start(), nDeadline)) return r;
  while (!oNegotiation.Done()) {
    const int n = VdlWaitFd(AFd, POLLIN, nDeadline);
    if (n == 0) return oNegotiation.TimedOut();
    if (n < 0) return ConnectFailure(A, VdlSysText(errno));
    uint8_t aChunk[512];
    const ssize_t nRead = ::recv(AFd, aChunk, sizeof aChunk, 0);
    if (nRead < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (nRead < 0) return ConnectFailure(A, VdlSysText(errno));
    if (nRead == 0) return ProtocolFailure(A, "closed the connection during the RFC 2217 negotiation");
    TVdlBytes aSend;
    const int32_t r = oNegotiation.Take(aChunk, static_cast<size_t>(nRead), aSend);
    if (int32_t w = Send(A, AFd, aSend, nDeadline)) return w;
    if (r) return r;
  }
  return 0;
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

int32_t VdlOpenNetwork(const TVdlNetAddress& AAddress, const TVdlLineSettings& ASettings, TOsFd& VFd,
                       std::unique_ptr<TVdlTelnet>& VTelnet) {
  TOsFd fd;
  if (int32_t r = Connect(AAddress, fd)) return r;
  std::unique_ptr<TVdlTelnet> pTelnet;
  if (AAddress.m_fTelnet) {
    pTelnet = std::make_unique<TVdlTelnet>();
    if (int32_t r = Negotiate(AAddress, ASettings, fd.Get(), *pTelnet)) return r;
  }
  VFd = std::move(fd);
  VTelnet = std::move(pTelnet);
  return 0;
}
