// Network ports: names, the telnet layer, and the faults of an RFC 2217
// server played by a small peer in the test (loopback only).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NetPeers.h"
#include "Ser2net.h"
#include "SilentResolver.h"
#include "TestSupport.h"
#include "Vandrel.h"
#include "VdlTestPty.h"
#include "osEvents.h"
#include "vdlNetPort.h"
#include "vdlPortList.h"
#include "vdlTelnet.h"

using namespace vdltn;

namespace {

// ---------------------------------------------------------------------------
// names

struct TNameCase {
  const char* m_sName;
  bool m_fValid;
  bool m_fTelnet = false;
  const char* m_sHost = "";
  const char* m_sPort = "";
};

class NetNameTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(NetNameTest, ParsesHostAndPort) {
  const TNameCase& c = GetParam();
  TVdlNetAddress a;
  ASSERT_EQ(VdlParseNetworkName(c.m_sName, a), c.m_fValid) << c.m_sName;
  if (!c.m_fValid) return;
  EXPECT_EQ(a.m_fTelnet, c.m_fTelnet);
  EXPECT_EQ(a.m_sHost, c.m_sHost);
  EXPECT_EQ(a.m_sPort, c.m_sPort);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NetNameTest,
    ::testing::Values(TNameCase{"rfc2217://bench1:2001", true, true, "bench1", "2001"},
                      TNameCase{"socket://192.168.0.7:4001", true, false, "192.168.0.7", "4001"},
                      TNameCase{"rfc2217://[::1]:7000", true, true, "::1", "7000"},
                      TNameCase{"socket://[fe80::1%eth0]:7000", false},  // no zone ids
                      TNameCase{"rfc2217://bench1", false}, TNameCase{"rfc2217://:2001", false},
                      TNameCase{"rfc2217://bench1:0", false}, TNameCase{"rfc2217://bench1:65536", false},
                      TNameCase{"rfc2217://bench1:20x1", false}, TNameCase{"rfc2217://bench1:2001/x", false},
                      TNameCase{"rfc2217://be nch:2001", false}, TNameCase{"rfc2217://[::1:2001", false},
                      TNameCase{"RFC2217://bench1:2001", false}, TNameCase{"telnet://bench1:23", false}));

struct TSplitCase {
  const char* m_sValue;
  std::vector<std::string> m_aPorts;
};

class ExtraPortsSplitTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(ExtraPortsSplitTest, NetworkNamesStayWhole) {
  EXPECT_EQ(VdlSplitExtraPorts(GetParam().m_sValue), GetParam().m_aPorts) << GetParam().m_sValue;
}

INSTANTIATE_TEST_SUITE_P(Values, ExtraPortsSplitTest,
                         ::testing::Values(TSplitCase{"/tmp/a:/tmp/b", {"/tmp/a", "/tmp/b"}},
                                           TSplitCase{"rfc2217://h:2001", {"rfc2217://h:2001"}},
                                           TSplitCase{"/tmp/a:rfc2217://h:2001:socket://[::1]:5:/tmp/b",
                                                      {"/tmp/a", "rfc2217://h:2001", "socket://[::1]:5", "/tmp/b"}},
                                           TSplitCase{"socket://h:1::/tmp/b:", {"socket://h:1", "/tmp/b"}},
                                           TSplitCase{"rfc2217://nocolon", {"rfc2217://nocolon"}}));

TEST(NetPortList, NetworkExtrasAreListedWithoutAFile) {
  const auto names = VdlJoinPortList({}, {"/nonexistent/port", "rfc2217://bench1:2001", "socket://[::1]:9"}, 16);
  EXPECT_EQ(names, (std::vector<std::string>{"rfc2217://bench1:2001", "socket://[::1]:9"}));
}

// ---------------------------------------------------------------------------
// the telnet layer alone

TVdlBytes B(std::initializer_list<int> A) {
  TVdlBytes b;
  for (int x : A) b.push_back(static_cast<uint8_t>(x));
  return b;
}

struct TTakeCase {
  const char* m_sWhat;
  TVdlBytes m_aIn;
  TVdlBytes m_aData;
  TVdlBytes m_aReply;
};

class TelnetTakeTest : public ::testing::TestWithParam<TTakeCase> {};

// Every split of the input into two reads gives the same data and replies.
TEST_P(TelnetTakeTest, DataAndRepliesAtEverySplit) {
  const TTakeCase& c = GetParam();
  for (size_t cut = 0; cut <= c.m_aIn.size(); ++cut) {
    TVdlTelnet t;
    t.Offers();
    TVdlBytes data, reply;
    t.Take(c.m_aIn.data(), cut, data, reply);
    t.Take(c.m_aIn.data() + cut, c.m_aIn.size() - cut, data, reply);
    EXPECT_EQ(data, c.m_aData) << c.m_sWhat << ", cut at " << cut;
    EXPECT_EQ(reply, c.m_aReply) << c.m_sWhat << ", cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetTakeTest,
    ::testing::Values(
        TTakeCase{"doubled IAC", B({0x02, IAC, IAC, IAC, IAC, 0x0D, 0x00}), B({0x02, IAC, IAC, 0x0D, 0x00}), {}},
        TTakeCase{"ECHO offered and asked",
                  B({IAC, WILL, OPT_ECHO, IAC, DO, OPT_ECHO}),
                  {},
                  B({IAC, DONT, OPT_ECHO, IAC, WONT, OPT_ECHO})},
        TTakeCase{"our offers accepted: no reply",
                  B({IAC, DO, OPT_BINARY, IAC, WILL, OPT_BINARY, IAC, DO, OPT_COM_PORT}),
                  {},
                  {}},
        TTakeCase{"unknown options", B({IAC, WILL, 24, IAC, DO, 31, 0x41}), B({0x41}),
                  B({IAC, DONT, 24, IAC, WONT, 31})},
        TTakeCase{
            "commands between data", B({0x41, IAC, 241, 0x42, IAC, 249, IAC, SE, 0x43}), B({0x41, 0x42, 0x43}), {}},
        TTakeCase{"subnegotiation with IAC inside",
                  B({0x41, IAC, SB, OPT_COM_PORT, 107, IAC, IAC, IAC, SE, 0x42}),
                  B({0x41, 0x42}),
                  {}},
        TTakeCase{"subnegotiation cut by a command", B({IAC, SB, OPT_COM_PORT, 107, 0, IAC, WILL, OPT_ECHO, 0x41}),
                  B({0x41}), B({IAC, DONT, OPT_ECHO})}));

TEST(Telnet, ReadyOnceComPortAndBinaryBothWays) {
  TVdlTelnet t;
  EXPECT_EQ(t.Offers(), B({IAC, WILL, OPT_BINARY, IAC, WILL, OPT_SGA, IAC, WILL, OPT_COM_PORT, IAC, DO, OPT_BINARY, IAC,
                           DO, OPT_SGA}));
  TVdlBytes data, reply;
  const TVdlBytes steps[] = {B({IAC, DO, OPT_COM_PORT}), B({IAC, DO, OPT_BINARY}), B({IAC, WONT, OPT_SGA}),
                             B({IAC, WILL, OPT_BINARY})};
  for (const TVdlBytes& s : steps) {
    EXPECT_FALSE(t.Ready());
    t.Take(s.data(), s.size(), data, reply);
  }
  EXPECT_TRUE(t.Ready());
  EXPECT_EQ(t.Refused(), -1);  // SGA is welcome, not needed
  EXPECT_TRUE(reply.empty());
}

TEST(Telnet, RefusalsOfNeededOptions) {
  for (const TVdlBytes& in : {B({IAC, DONT, OPT_COM_PORT}), B({IAC, DONT, OPT_BINARY}), B({IAC, WONT, OPT_BINARY})}) {
    TVdlTelnet t;
    t.Offers();
    TVdlBytes data, reply;
    t.Take(in.data(), in.size(), data, reply);
    EXPECT_EQ(t.Refused(), in[2]);
    EXPECT_TRUE(reply.empty()) << "a refusal of an offer is not answered";
  }
}

TEST(Telnet, AnswersAreListedAndRequestsEscaped) {
  TVdlTelnet t;
  const TVdlBytes in =
      B({IAC, SB, OPT_COM_PORT, 101, 0, 0, 0x25, 0x80, IAC, SE, IAC, SB, OPT_COM_PORT, 105, 1, IAC, SE});
  TVdlBytes data, reply;
  std::vector<TVdlComAnswer> answers;
  t.Take(in.data(), in.size(), data, reply, &answers);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].m_nRequest, CPO_SET_BAUDRATE);
  EXPECT_EQ(answers[0].m_aValue, B({0, 0, 0x25, 0x80}));
  EXPECT_EQ(answers[1].m_nRequest, CPO_SET_CONTROL);
  answers.clear();
  t.Take(in.data(), in.size(), data, reply);
  EXPECT_TRUE(answers.empty()) << "without a list the answers are dropped";
  EXPECT_EQ(TVdlTelnet::ComPortRequest(CPO_SET_BAUDRATE, B({0, 0, 0xFF, 0})),
            B({IAC, SB, OPT_COM_PORT, 1, 0, 0, IAC, IAC, 0, IAC, SE}));
}

// ---------------------------------------------------------------------------
// a scripted RFC 2217 server

// The input that arrives by the deadline, through the port's event.
TVdlBytes ReadFor(uintptr_t APort, size_t ACount) {
  TVdlBytes got;
  const uintptr_t ev = OsCreateEvent();
  VDL_Port_SetNotification(APort, ev, 0, 0, 1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < ACount && std::chrono::steady_clock::now() < end) {
    OsWaitForEvent(ev, 200);
    OsResetEvent(ev);
    uint8_t buf[256];
    uint32_t n = 0;
    if (VDL_Port_Read(APort, buf, sizeof buf, &n) < 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  VDL_Port_SetNotification(APort, 0, 0, 0, 0);
  OsCloseEvent(ev);
  return got;
}

struct TFaultCase {
  const char* m_sWhat;
  netpeer::TPeerFault m_nFault;
  int32_t m_nCode;
  const char* m_sText;  // a part of the error text
};

class NetFaultTest : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(NetFaultTest, OpenFailsWithAText) {
  const TFaultCase& c = GetParam();
  netpeer::TRfc2217Peer server(c.m_nFault);
  uintptr_t port = 0;
  EXPECT_EQ(OpenTestPort(server.Url(), port), c.m_nCode) << c.m_sWhat;
  EXPECT_EQ(port, 0u);
  const std::string text = VDL_GetErrorText(c.m_nCode);
  EXPECT_NE(text.find(c.m_sText), std::string::npos) << text;
  EXPECT_NE(text.find(server.Url().substr(10)), std::string::npos) << "names HOST:PORT: " << text;
}

INSTANTIATE_TEST_SUITE_P(Faults, NetFaultTest,
                         ::testing::Values(TFaultCase{"refused option", netpeer::TPeerFault::RefuseComPort,
                                                      VDL_E_NET_PROTOCOL, "refuses COM-PORT-OPTION"},
                                           TFaultCase{"no binary", netpeer::TPeerFault::RefuseBinary,
                                                      VDL_E_NET_PROTOCOL, "refuses binary"},
                                           TFaultCase{"wrong baud rate", netpeer::TPeerFault::WrongBaud,
                                                      VDL_E_PORT_CONFIG, "set the baud rate to 19200 instead of 9600"},
                                           TFaultCase{"no answer", netpeer::TPeerFault::Silent, VDL_E_NET_PROTOCOL,
                                                      "does not answer the RFC 2217 negotiation"},
                                           TFaultCase{"closed", netpeer::TPeerFault::CloseAtOnce, VDL_E_NET_PROTOCOL,
                                                      "closed the connection"}));

TEST(NetPort, NegotiatesTheLineAndPurges) {
  for (bool two : {false, true}) {
    netpeer::TRfc2217Peer server(netpeer::TPeerFault::None);
    uintptr_t port = 0;
    ASSERT_EQ(OpenTestPort(server.Url(), port, two ? 2 : 0), 0) << VDL_GetErrorText(VDL_E_NET_PROTOCOL);
    const std::vector<TVdlBytes> requests = server.Requests();
    const std::vector<TVdlBytes> expected = {B({OPT_COM_PORT, CPO_SET_CONTROL, 1}),
                                             B({OPT_COM_PORT, CPO_SET_BAUDRATE, 0, 0, 0x25, 0x80}),
                                             B({OPT_COM_PORT, CPO_SET_DATASIZE, 8}),
                                             B({OPT_COM_PORT, CPO_SET_PARITY, 1}),
                                             B({OPT_COM_PORT, CPO_SET_STOPSIZE, two ? 2 : 1}),
                                             B({OPT_COM_PORT, CPO_PURGE_DATA, 3})};
    EXPECT_EQ(requests, expected);
    // ECHO refused; nothing about DTR or RTS.
    const TVdlBytes commands = server.Commands(), refusal = B({IAC, DONT, OPT_ECHO});
    EXPECT_NE(std::search(commands.begin(), commands.end(), refusal.begin(), refusal.end()), commands.end());
    EXPECT_EQ(VDL_CloseHandle(port), 0);
  }
}

// The default keys are all 0xFF: doubled on the way out, undone on the way
// in, with telnet noise between the bytes.
TEST(NetPort, IacBytesBothWaysThroughNoise) {
  netpeer::TRfc2217Peer server(netpeer::TPeerFault::None);
  uintptr_t port = 0;
  ASSERT_EQ(OpenTestPort(server.Url(), port), 0);
  const TVdlBytes frame = B({0x02, 0x00, 0x0D, 0x5F, IAC, IAC, IAC, IAC, IAC, IAC, 0x0A, 0x03});
  ASSERT_EQ(VDL_Port_Write(port, frame.data(), static_cast<uint32_t>(frame.size())), 0);
  ASSERT_TRUE(WaitUntil([&] { return server.Data().size() >= frame.size(); }));
  EXPECT_EQ(server.Data(), frame);

  server.Send(B({0x02, IAC, IAC, IAC, 241,  0x0D, 0x00, IAC, SB, OPT_COM_PORT, 107, 0x30, IAC,
                 SE,   IAC, IAC, IAC, WILL, 5,    0x41, IAC, DO, 24,           IAC, 249,  0x03}));
  EXPECT_EQ(ReadFor(port, 7), B({0x02, IAC, 0x0D, 0x00, IAC, 0x41, 0x03}));
  ASSERT_TRUE(WaitUntil([&] {
    const TVdlBytes c = server.Commands();
    const TVdlBytes want = B({IAC, DONT, 5, IAC, WONT, 24});
    return std::search(c.begin(), c.end(), want.begin(), want.end()) != c.end();
  })) << "the options offered in the data phase are refused";
  EXPECT_EQ(VDL_CloseHandle(port), 0);
}

TEST(NetPort, ClearAsksTheServerToPurge) {
  netpeer::TRfc2217Peer server(netpeer::TPeerFault::None);
  uintptr_t port = 0;
  ASSERT_EQ(OpenTestPort(server.Url(), port), 0);
  server.Send(B({0x55, 0x66}));
  ASSERT_TRUE(WaitUntil([&] {
    uint32_t n = 0;
    return VDL_Port_GetInCount(port, &n) == 0 && n == 2;
  }));
  ASSERT_EQ(VDL_Port_Clear(port, 1, 1), 0);
  uint32_t n = 9;
  EXPECT_EQ(VDL_Port_GetInCount(port, &n), 0);
  EXPECT_EQ(n, 0u);
  ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 7; }));
  EXPECT_EQ(server.Requests().back(), B({OPT_COM_PORT, CPO_PURGE_DATA, 3}));
  EXPECT_EQ(VDL_CloseHandle(port), 0);
}

// A server that goes in the middle of a frame is an unplugged adapter: the
// waiter is woken, the bytes before can be read, then the line has failed.
TEST(NetPort, ClosedInTheMiddleOfAFrameFailsTheLine) {
  netpeer::TRfc2217Peer server(netpeer::TPeerFault::None);
  uintptr_t port = 0;
  ASSERT_EQ(OpenTestPort(server.Url(), port), 0);
  const uintptr_t ev = OsCreateEvent();
  VDL_Port_SetNotification(port, ev, 0, 0, 1);
  server.Send(B({0x02, 0x00, 0x05}));
  ASSERT_TRUE(WaitUntil([&] {
    uint32_t n = 0;
    return VDL_Port_GetInCount(port, &n) == 0 && n == 3;
  }));
  OsResetEvent(ev);
  server.Close();
  EXPECT_EQ(OsWaitForEvent(ev, 5000), OS_WAIT_OBJECT_0);
  uint8_t buf[8];
  uint32_t n = 0;
  EXPECT_EQ(VDL_Port_Read(port, buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(VDL_Port_GetInCount(port, &n), VDL_E_PORT_IO);
  const uint8_t one = 0x02;
  EXPECT_EQ(VDL_Port_Write(port, &one, 1), VDL_E_PORT_IO);
  EXPECT_NE(std::string(VDL_GetErrorText(VDL_E_PORT_IO)).find("closed the connection"), std::string::npos);
  VDL_Port_SetNotification(port, 0, 0, 0, 0);
  OsCloseEvent(ev);
  EXPECT_EQ(VDL_CloseHandle(port), 0);
}

TEST(NetPort, ConnectFailures) {
  const int free = FreeLoopbackPort();
  uintptr_t port = 0;
  const std::string shown = "127.0.0.1:" + std::to_string(free);
  EXPECT_EQ(OpenTestPort("rfc2217://" + shown, port), VDL_E_NET_CONNECT);
  EXPECT_EQ(std::string(VDL_GetErrorText(VDL_E_NET_CONNECT)), "Cannot connect to " + shown + ": Connection refused.");
  EXPECT_EQ(OpenTestPort("socket://" + shown, port), VDL_E_NET_CONNECT);
  // Without a network the look-up may fail otherwise; the message names the host either way.
  EXPECT_EQ(OpenTestPort("rfc2217://nohost.invalid:2001", port), VDL_E_NET_CONNECT);
  EXPECT_EQ(std::string(VDL_GetErrorText(VDL_E_NET_CONNECT)).rfind("Cannot connect to nohost.invalid:2001: ", 0), 0u)
      << VDL_GetErrorText(VDL_E_NET_CONNECT);
  EXPECT_EQ(OpenTestPort("rfc2217://bench1", port), VDL_E_INVALID_ARG);
  EXPECT_EQ(port, 0u);
}

// A listener whose queue is full takes no connection: the connect times out.
TEST(NetPort, ConnectTimesOut) {
  int nPort = 0;
  const int listener = LoopbackSocket(0, nPort);
  const sockaddr_in a = LoopbackAddress(nPort);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ::connect(fillers.back(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  uintptr_t port = 0;
  const std::string shown = "127.0.0.1:" + std::to_string(nPort);
  EXPECT_EQ(OpenTestPort("socket://" + shown, port), VDL_E_NET_CONNECT);
  EXPECT_EQ(std::string(VDL_GetErrorText(VDL_E_NET_CONNECT)), "Cannot connect to " + shown + ": Connection timed out.");
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// servers that do not play by the rules

// ser2net sends notices of the modem lines as they change; a burst right
// behind the answers to the line settings leaves the answers checked.
TEST(NetPort, NoticesRightBehindTheLineAnswersLeaveThemChecked) {
  netpeer::TRfc2217Peer server(netpeer::TPeerFault::NoticeBurst);
  uintptr_t port = 0;
  ASSERT_EQ(OpenTestPort(server.Url(), port), 0) << VDL_GetErrorText(VDL_E_NET_PROTOCOL);
  EXPECT_EQ(VDL_CloseHandle(port), 0);
}

// A stream of telnet commands holds no line byte: the port stops taking it
// once it fills the buffer, until the caller's next turn (a write here).
TEST(NetPort, ATelnetCommandFloodIsNotTakenWithoutEnd) {
  netpeer::TRfc2217Peer server(netpeer::TPeerFault::None);
  uintptr_t port = 0;
  ASSERT_EQ(OpenTestPort(server.Url(), port), 0);
  server.StartFlood(B({IAC, netpeer::NOP}));
  ASSERT_TRUE(WaitUntil([&] { return server.QuietMs() >= 1000; }, std::chrono::seconds(30)))
      << "still taken after " << server.Sent() << " bytes";
  EXPECT_LT(server.Sent(), size_t{64} << 20) << "no more than the buffers hold";
  const size_t stalled = server.Sent();
  const TVdlBytes frame = B({0x02, 0x01, 0x06, 0x28, 0x31, 0x00});
  ASSERT_EQ(VDL_Port_Write(port, frame.data(), static_cast<uint32_t>(frame.size())), 0);
  // Each turn of the caller lets the port take a buffer's worth again; the
  // server sees room only once the kernel reopens its window, which on
  // loopback (a segment of 64 KiB) may take more than one such turn.
  uint8_t buf[64];
  uint32_t got = 0;
  EXPECT_TRUE(WaitUntil([&] { return VDL_Port_Read(port, buf, sizeof buf, &got) == 0 && server.Sent() > stalled; }))
      << "taken again after the caller's turns";
  EXPECT_EQ(VDL_CloseHandle(port), 0);
}

// Clearing drops what the connection holds now; a server that sends without
// end cannot keep it going.
TEST(NetPort, ClearEndsWhileAServerSendsWithoutEnd) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "rfc2217, doubled IACs" : "socket, 0xFF");
    netpeer::TRawPeer raw;
    netpeer::TRfc2217Peer rfc(netpeer::TPeerFault::None);
    netpeer::TPeerBase& server = telnet ? static_cast<netpeer::TPeerBase&>(rfc) : raw;
    uintptr_t port = 0;
    ASSERT_EQ(OpenTestPort(telnet ? rfc.Url() : raw.Url(), port), 0);
    server.StartFlood(telnet ? B({IAC, IAC}) : B({0xFF}));
    ASSERT_TRUE(WaitUntil([&] { return server.Sent() > (1u << 20); }));
    EXPECT_EQ(VDL_Port_Clear(port, 1, 1), 0);
    EXPECT_TRUE(server.Flooding()) << "the clear ended with the flood";
    EXPECT_EQ(VDL_CloseHandle(port), 0);
  }
}

// ser2net turns a client away with a line of text when the device is held
// (by its other port, or by a client that just went): the text says so.
TEST(NetPort, AServerThatTurnsTheClientAwayIsQuotedInTheFailure) {
  const std::string words = "Port's device already in use";
  const std::string line = words + "\r\n";
  netpeer::TRawPeer server(TVdlBytes(line.begin(), line.end()), true);
  uintptr_t port = 0;
  ASSERT_EQ(OpenTestPort(server.Url(), port), 0);
  ASSERT_TRUE(WaitUntil([&] {
    uint8_t buf[64];
    uint32_t n = 0;
    return VDL_Port_Read(port, buf, sizeof buf, &n) == 0 && VDL_Port_GetInCount(port, &n) == VDL_E_PORT_IO;
  }));
  const std::string text = VDL_GetErrorText(VDL_E_PORT_IO);
  EXPECT_NE(text.find("saying \"" + words + "\""), std::string::npos) << text;
  EXPECT_EQ(VDL_CloseHandle(port), 0);
}

}  // namespace

namespace {

// A host whose name server never answers: the open gives up with the
// connect time-out (5 s) and says so, where the resolver would wait 30 s.
TEST(NetPort, ANameThatNeverResolvesEndsWithTheConnectTimeOut) {
  TTestDir dir;
  std::string result, whyNot;
  const bool ran = RunWithSilentResolver(
      dir.Path(),
      [] {
        const auto start = std::chrono::steady_clock::now();
        uintptr_t port = 0;
        const int32_t r = OpenTestPort(std::string("socket://") + SILENT_HOST + ":2001", port);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        return std::to_string(r) + " " + std::to_string(ms) + " " + VDL_GetErrorText(r);
      },
      result, whyNot);
  if (!ran) GTEST_SKIP() << "no private name server here: " << whyNot;
  int32_t code = 0;
  long long ms = 0;
  int used = 0;
  ASSERT_EQ(std::sscanf(result.c_str(), "%d %lld %n", &code, &ms, &used), 2) << result;
  EXPECT_EQ(code, VDL_E_NET_CONNECT);
  EXPECT_EQ(result.substr(used), std::string("Cannot connect to ") + SILENT_HOST +
                                     ":2001: the name server did not answer for " + SILENT_HOST + " within 5 s.");
  EXPECT_LT(ms, 15000) << "bounded by the connect time-out, not by the resolver's 30 s";
}

}  // namespace
