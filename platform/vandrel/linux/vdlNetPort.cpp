#include "vdlNetPort.h"

#include "Vandrel.h"
#include "vdlClock.h"
#include "vdlErrors.h"
#include "vdlFdIo.h"
#include "vdlLineSettings.h"
#include "vdlLog.h"
#include "vdlPortLine.h"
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

// A dead peer shows within about half a minute of silence on an idle line.
constexpr int VDL_KEEPIDLE_S = 15, VDL_KEEPINTVL_S = 5, VDL_KEEPCNT = 3;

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

// The result of one name lookup, shared by the open that waits for it and
// the thread that does it: an open that gives up leaves the thread to end
// with the resolver.
struct TVdlLookup {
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
  const bool fDone = VdlRunWithin(
      [pLookup, oHints, sHost = A.m_sHost, sPort = A.m_sPort] {
        pLookup->m_nGai = getaddrinfo(sHost.c_str(), sPort.c_str(), &oHints, &pLookup->m_pList);
        pLookup->m_nErrno = errno;
      },
      ADeadline);
  if (!fDone) {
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
    return VdlConnectFailure(A, "the name server did not answer for " + A.m_sHost + " within " +
                                    std::to_string(VDL_CONNECT_MS / 1000) + " s");
  if (nGai == EAI_NONAME || nGai == EAI_NODATA)
    return VdlConnectFailure(A, "unknown host " + A.m_sHost + " (" + gai_strerror(nGai) + ")");
  if (nGai == EAI_MEMORY) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot connect to " + A.m_sShown + ": out of memory.");
  if (nGai != 0)
    return VdlConnectFailure(A, "the host " + A.m_sHost + " cannot be looked up (" +
                                    (nGai == EAI_SYSTEM ? VdlSysText(nErrno) : std::string(gai_strerror(nGai))) + ")");
  int nErr = ENETUNREACH;
  for (const addrinfo* p = pList; p; p = p->ai_next)
    if ((nErr = ConnectTo(*p, nDeadline, VFd)) == 0) break;
  freeaddrinfo(pList);
  if (nErr) return VdlConnectFailure(A, VdlSysText(nErr));
  TuneSocket(VFd.Get());
  return 0;
}

// The socket's side of the negotiation.
TVdlNetLink SocketLink(int AFd) {
  TVdlNetLink oLink;
  oLink.m_fnSend = [AFd](const TVdlBytes& ABytes, uint64_t ADeadline) {
    const int nErr = VdlWriteAll(AFd, true, ABytes.data(), ABytes.size(), ADeadline);
    return nErr ? VdlSysText(nErr) : std::string();
  };
  oLink.m_fnReceive = [AFd](uint8_t* ABuf, size_t AMax, uint64_t ADeadline, std::string& VFailure) -> int {
    for (;;) {
      const int n = VdlWaitFd(AFd, POLLIN, ADeadline);
      if (n == 0) return VDL_NET_TIMED_OUT;
      if (n < 0) break;
      const ssize_t nRead = ::recv(AFd, ABuf, AMax, 0);
      if (nRead >= 0) return static_cast<int>(nRead);
      if (errno != EAGAIN && errno != EINTR) break;
    }
    VFailure = VdlSysText(errno);
    return VDL_NET_FAILED;
  };
  return oLink;
}

}  // namespace

int32_t VdlOpenNetwork(const TVdlNetAddress& AAddress, const TVdlLineSettings& ASettings, TVdlPortLinePtr& VLine,
                       std::unique_ptr<TVdlTelnet>& VTelnet) {
  TOsFd fd;
  if (int32_t r = Connect(AAddress, fd)) return r;
  std::unique_ptr<TVdlTelnet> pTelnet;
  if (AAddress.m_fTelnet) {
    pTelnet = std::make_unique<TVdlTelnet>();
    TVdlNetLink oLink = SocketLink(fd.Get());
    if (int32_t r = VdlNegotiate(AAddress, ASettings, oLink, *pTelnet)) return r;
  }
  if (int32_t r = VdlNewPortLine(AAddress.m_sShown, std::move(fd), VLine)) return r;
  VTelnet = std::move(pTelnet);
  return 0;
}
