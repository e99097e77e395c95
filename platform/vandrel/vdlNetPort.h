#pragma once
// Network ports: rfc2217://HOST:PORT (a telnet server with COM-PORT-OPTION,
// such as ser2net) and socket://HOST:PORT (raw TCP). HOST is a name, an IPv4
// address or a bracketed IPv6 address.
//
// The open waits: for the name lookup and the connection together up to
// VDL_CONNECT_MS (a lookup still going then is left to end by itself), then for the
// RFC 2217 negotiation and the answers to the line settings up to
// VDL_NEGOTIATE_MS. The line settings are 8 data bits, no parity, the given
// stop bits and baud rate, no flow control; both buffers of the server are
// purged. DTR and RTS are left as the server has them.

#include "vdlLine.h"
#include "vdlTelnet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TVdlLineSettings;

constexpr int VDL_CONNECT_MS = 5000;
constexpr int VDL_NEGOTIATE_MS = 3000;

struct TVdlNetAddress {
  bool m_fTelnet = false;  // rfc2217://, else socket://
  std::string m_sHost;     // without the brackets of an IPv6 address
  std::string m_sPort;
  std::string m_sShown;  // HOST:PORT as written
};

// The name begins with rfc2217:// or socket:// (whether or not the rest holds).
bool VdlIsNetworkName(const std::string& AName);
// AName is rfc2217:// or socket:// with a host and a port from 1 to 65535, nothing more.
bool VdlParseNetworkName(const std::string& AName, TVdlNetAddress& VAddress);
// Where a network name that starts at AStart of a colon-separated list ends
// (its port's digits are its end); AStart when there is none at AStart.
size_t VdlNetworkNameEnd(const std::string& AList, size_t AStart);

// Connects and, for rfc2217://, negotiates (the system's twin): the port's
// line over the connected socket in VLine, the telnet state of the data
// phase in VTelnet (none for socket://). A failure code with its text recorded.
int32_t VdlOpenNetwork(const TVdlNetAddress& AAddress, const TVdlLineSettings& ASettings, TVdlPortLinePtr& VLine,
                       std::unique_ptr<TVdlTelnet>& VTelnet);

// "Cannot connect to HOST:PORT: AWhy." as VDL_E_NET_CONNECT, recorded.
int32_t VdlConnectFailure(const TVdlNetAddress& A, const std::string& AWhy);

// Runs AWork on a thread of its own and waits for it until ADeadline; false
// when the time ran out, and the work then ends by itself (what it fills must
// be its own, held by a shared pointer).
bool VdlRunWithin(std::function<void()> AWork, uint64_t ADeadline);

// What the negotiation needs of the socket: a whole send by a deadline (""
// or what went wrong), and a receive that waits until the deadline: the
// count of bytes, 0 when the server closed, VDL_NET_TIMED_OUT, or
// VDL_NET_FAILED with VFailure.
constexpr int VDL_NET_TIMED_OUT = -1, VDL_NET_FAILED = -2;
struct TVdlNetLink {
  std::function<std::string(const TVdlBytes& ABytes, uint64_t ADeadline)> m_fnSend;
  std::function<int(uint8_t* ABuf, size_t AMax, uint64_t ADeadline, std::string& VFailure)> m_fnReceive;
};
// The RFC 2217 negotiation within VDL_NEGOTIATE_MS; a failure code with its text recorded.
int32_t VdlNegotiate(const TVdlNetAddress& A, const TVdlLineSettings& S, TVdlNetLink& ALink, TVdlTelnet& VTelnet);
