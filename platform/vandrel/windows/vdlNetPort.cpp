#include "vdlNetPort.h"

#include "Vandrel.h"
#include "vdlClock.h"
#include "vdlErrors.h"
#include "vdlLineSettings.h"
#include "vdlPortLine.h"
#include "vdlWin32.h"

#include <mstcpip.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

// A dead peer shows within about half a minute of silence on an idle line.
constexpr ULONG VDL_KEEPIDLE_MS = 15000, VDL_KEEPINTVL_MS = 5000;

// Winsock once per process, for as long as it runs.
bool StartWinsock(int& VError) {
  static int s_nError = -1;
  static std::once_flag s_oOnce;
  std::call_once(s_oOnce, [] {
    WSADATA oData{};
    s_nError = WSAStartup(MAKEWORD(2, 2), &oData);
  });
  VError = s_nError;
  return s_nError == 0;
}

INT PollMs(uint64_t ADeadline) {
  const uint64_t nNow = VdlNowMs();
  return nNow >= ADeadline ? 0 : static_cast<INT>(std::min<uint64_t>(ADeadline - nNow, 0x7FFFFFFF));
}

// Waits for AEvents on ASocket until ADeadline: 1 ready, 0 timed out, -1 failed (WSAGetLastError).
int WaitSocket(SOCKET ASocket, SHORT AEvents, uint64_t ADeadline) {
  WSAPOLLFD oPoll{ASocket, AEvents, 0};
  const int n = WSAPoll(&oPoll, 1, PollMs(ADeadline));
  return n < 0 ? -1 : n == 0 ? 0 : 1;
}

// One address: 0 with the socket in VSocket, else the Winsock error of the attempt.
int ConnectTo(const addrinfo& AInfo, uint64_t ADeadline, SOCKET& VSocket) {
  SOCKET s = WSASocketW(AInfo.ai_family, AInfo.ai_socktype, AInfo.ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return WSAGetLastError();
  u_long nOn = 1;
  int nErr = 0;
  if (ioctlsocket(s, FIONBIO, &nOn) != 0) {
    nErr = WSAGetLastError();
  } else if (connect(s, AInfo.ai_addr, static_cast<int>(AInfo.ai_addrlen)) != 0) {
    nErr = WSAGetLastError();
    if (nErr == WSAEWOULDBLOCK) {
      const int n = WaitSocket(s, POLLWRNORM, ADeadline);
      int nLen = sizeof nErr;
      if (n == 0)
        nErr = WSAETIMEDOUT;
      else if (n < 0)
        nErr = WSAGetLastError();
      else if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&nErr), &nLen) != 0)
        nErr = WSAGetLastError();
    }
  }
  if (nErr) {
    closesocket(s);
    return nErr;
  }
  VSocket = s;
  return 0;
}

// Frames are a few bytes each way: no Nagle delay; keep-alive finds a peer
// that went away while the line is idle.
void TuneSocket(SOCKET ASocket) {
  const BOOL fOne = TRUE;
  setsockopt(ASocket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&fOne), sizeof fOne);
  tcp_keepalive oKeep{1, VDL_KEEPIDLE_MS, VDL_KEEPINTVL_MS};
  DWORD nReturned = 0;
  WSAIoctl(ASocket, SIO_KEEPALIVE_VALS, &oKeep, sizeof oKeep, nullptr, 0, &nReturned, nullptr, nullptr);
}

// The result of one name lookup, shared by the open that waits for it and
// the thread that does it.
struct TVdlLookup {
  int m_nError = 0;
  addrinfo* m_pList = nullptr;
  ~TVdlLookup() {
    if (m_pList) freeaddrinfo(m_pList);
  }
};

// The lookup and the connection together within VDL_CONNECT_MS: a name
// server that does not answer costs no more than a host that does not.
int32_t Connect(const TVdlNetAddress& A, SOCKET& VSocket) {
  const uint64_t nDeadline = VdlNowMs() + VDL_CONNECT_MS;
  int nStart = 0;
  if (!StartWinsock(nStart)) return VdlConnectFailure(A, VdlWin32Text(static_cast<DWORD>(nStart)));
  addrinfo oHints{};
  oHints.ai_family = AF_UNSPEC;
  oHints.ai_socktype = SOCK_STREAM;
  oHints.ai_protocol = IPPROTO_TCP;
  oHints.ai_flags = AI_NUMERICSERV;
  auto pLookup = std::make_shared<TVdlLookup>();
  const bool fDone = VdlRunWithin(
      [pLookup, oHints, sHost = A.m_sHost, sPort = A.m_sPort] {
        pLookup->m_nError = getaddrinfo(sHost.c_str(), sPort.c_str(), &oHints, &pLookup->m_pList);
      },
      nDeadline);
  if (!fDone)
    return VdlConnectFailure(A, "the name server did not answer for " + A.m_sHost + " within " +
                                    std::to_string(VDL_CONNECT_MS / 1000) + " s");
  const int nGai = pLookup->m_nError;
  if (nGai == EAI_NONAME || nGai == WSANO_DATA)
    return VdlConnectFailure(A, "unknown host " + A.m_sHost + " (" + VdlWin32Text(static_cast<DWORD>(nGai)) + ")");
  if (nGai == EAI_MEMORY) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot connect to " + A.m_sShown + ": out of memory.");
  if (nGai != 0)
    return VdlConnectFailure(
        A, "the host " + A.m_sHost + " cannot be looked up (" + VdlWin32Text(static_cast<DWORD>(nGai)) + ")");
  int nErr = WSAENETUNREACH;
  for (const addrinfo* p = pLookup->m_pList; p; p = p->ai_next)
    if ((nErr = ConnectTo(*p, nDeadline, VSocket)) == 0) break;
  if (nErr) return VdlConnectFailure(A, VdlWin32Text(static_cast<DWORD>(nErr)));
  TuneSocket(VSocket);
  return 0;
}

// The socket's side of the negotiation.
TVdlNetLink SocketLink(SOCKET ASocket) {
  TVdlNetLink oLink;
  oLink.m_fnSend = [ASocket](const TVdlBytes& ABytes, uint64_t ADeadline) -> std::string {
    size_t nDone = 0;
    while (nDone < ABytes.size()) {
      const int n = send(ASocket, reinterpret_cast<const char*>(ABytes.data() + nDone),
                         static_cast<int>(ABytes.size() - nDone), 0);
      if (n > 0) {
        nDone += static_cast<size_t>(n);
        continue;
      }
      if (WSAGetLastError() != WSAEWOULDBLOCK) return VdlWin32Text(WSAGetLastError());
      const int nReady = WaitSocket(ASocket, POLLWRNORM, ADeadline);
      if (nReady == 0) return VdlWin32Text(WSAETIMEDOUT);
      if (nReady < 0) return VdlWin32Text(WSAGetLastError());
    }
    return {};
  };
  oLink.m_fnReceive = [ASocket](uint8_t* ABuf, size_t AMax, uint64_t ADeadline, std::string& VFailure) -> int {
    for (;;) {
      const int n = WaitSocket(ASocket, POLLRDNORM, ADeadline);
      if (n == 0) return VDL_NET_TIMED_OUT;
      if (n < 0) break;
      const int nRead = recv(ASocket, reinterpret_cast<char*>(ABuf), static_cast<int>(AMax), 0);
      if (nRead >= 0) return nRead;
      if (WSAGetLastError() != WSAEWOULDBLOCK) break;
    }
    VFailure = VdlWin32Text(WSAGetLastError());
    return VDL_NET_FAILED;
  };
  return oLink;
}

}  // namespace

int32_t VdlOpenNetwork(const TVdlNetAddress& AAddress, const TVdlLineSettings& ASettings, TVdlPortLinePtr& VLine,
                       std::unique_ptr<TVdlTelnet>& VTelnet) {
  SOCKET s = INVALID_SOCKET;
  if (int32_t r = Connect(AAddress, s)) return r;
  std::unique_ptr<TVdlTelnet> pTelnet;
  if (AAddress.m_fTelnet) {
    pTelnet = std::make_unique<TVdlTelnet>();
    TVdlNetLink oLink = SocketLink(s);
    if (int32_t r = VdlNegotiate(AAddress, ASettings, oLink, *pTelnet)) {
      closesocket(s);
      return r;
    }
  }
  if (int32_t r = VdlNewPortLine(AAddress.m_sShown, nullptr, s, VLine)) return r;
  VTelnet = std::move(pTelnet);
  return 0;
}
