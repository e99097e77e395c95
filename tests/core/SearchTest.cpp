// The search over many ports and the probe of one, against virtual readers.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include <poll.h>
#include <unistd.h>

#include <thread>

#include "ChildRun.h"
#include "LanyxK1.h"
#include "Loopback.h"
#include "NetPeers.h"
#include "SilentResolver.h"
#include "SimFixture.h"
#include "TestSupport.h"
#include "Vandrel.h"
#include "uErrors.h"
#include "uReaderSession.h"
#include "uUtils.h"

namespace {

using readersim::TReaderSimOptions;
using Clock = std::chrono::steady_clock;

class SearchTest : public SimFixture {
protected:
  TReaderSimOptions Reader(uint32_t AInfo, bool ASilent = false) {
    TReaderSimOptions o = Fast();
    o.m_nInfo = AInfo;
    o.m_fSilent = ASilent;
    return o;
  }
};

TEST_F(SearchTest, NoPortOpens) {
  int index = 7;
  uint32_t value = 7;
  EXPECT_EQ(FindReaderPort({MissingPort(), MissingPort() + "2"}, 1, false, index, value), RD_NO_PORT_OPENED);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(FindReaderPort({}, 1, false, index, value), RD_NO_PORT_OPENED);
}

// Two servers take the connection and never answer the negotiation: the
// second is connected before the first one's negotiation (3 s) gives up,
// and the reader on the serial port is found.
TEST_F(SearchTest, NetworkPortsConnectSideBySide) {
  int portA = 0, portB = 0;
  const int listenA = LoopbackSocket(1, portA), listenB = LoopbackSocket(1, portB);
  const std::string reader = StartSim(Reader(0x01000102)).Path();
  const auto pending = [](int AListener) {
    pollfd p{AListener, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  };
  int index = 7;
  uint32_t value = 0;
  int32_t result = 1;
  std::thread search([&] {
    result = FindReaderPort(
        {"rfc2217://127.0.0.1:" + std::to_string(portA), "rfc2217://127.0.0.1:" + std::to_string(portB), reader}, 1,
        false, index, value);
  });
  EXPECT_TRUE(WaitUntil([&] { return pending(listenA) && pending(listenB); }, std::chrono::milliseconds(2500)));
  search.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(value, 0x01000102u);
  ::close(listenA);
  ::close(listenB);
}

TEST_F(SearchTest, PortsOpenButNoneAnswers) {
  const std::string a = StartSim(Reader(1, true)).Path();
  const std::string b = StartSim(Reader(2, true)).Path();
  int index = 7;
  uint32_t value = 7;
  const auto start = Clock::now();
  EXPECT_EQ(FindReaderPort({a, MissingPort(), b}, 1, false, index, value), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(495));  // it waited its time out
  EXPECT_EQ(index, -1);
  // each port that opened got the probe once
  EXPECT_EQ(Sim(0).Frames(), (std::vector<TBytes>{BuildFrame(0x28, 1, {RD_PROBE_DATA})}));
  EXPECT_EQ(Sim(1).FrameCount(), 1);
}

TEST_F(SearchTest, TwoReadersGiveOneOfThemWithItsOwnWord) {
  const std::vector<std::string> ports = {MissingPort(), StartSim(Reader(0x01020304)).Path(),
                                          StartSim(Reader(0x02050000)).Path()};
  int index = -1;
  uint32_t value = 0;
  ASSERT_EQ(FindReaderPort(ports, 1, false, index, value), 0);
  ASSERT_TRUE(index == 1 || index == 2) << index;
  EXPECT_EQ(value, index == 1 ? 0x01020304u : 0x02050000u);
}

TEST_F(SearchTest, FindsTheOneReaderAmongSilentPorts) {
  std::vector<std::string> ports;
  for (int i = 0; i < 4; ++i) ports.push_back(StartSim(Reader(0, true)).Path());
  ports.insert(ports.begin() + 2, StartSim(Reader(0x01000102)).Path());
  int index = -1;
  uint32_t value = 0;
  ASSERT_EQ(FindReaderPort(ports, 1, false, index, value), 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(value, 0x01000102u);
}

// One wait covers the events of all 32 ports: the reader is paced, so an
// answer is never there yet when the wait would fail at once and leave the
// reader to the final sweep.
TEST_F(SearchTest, TheOnlyReaderOnThe32ndPortIsFound) {
  std::vector<std::string> ports;
  for (int i = 0; i < 31; ++i) ports.push_back(StartSim(Reader(0, true)).Path());
  TReaderSimOptions paced;
  paced.m_nInfo = 0x02050000;
  ports.push_back(StartSim(paced).Path());
  int index = -1;
  uint32_t value = 0;
  ASSERT_EQ(FindReaderPort(ports, 1, false, index, value), 0);
  EXPECT_EQ(index, 31);
  EXPECT_EQ(value, 0x02050000u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(Sim(i).FrameCount(), 1) << i;  // every port got the probe
}

// The readers' ptys belong to group tty (mode 0620), which "nobody" may not
// open: when no port opens and some were refused, the search says so, with
// what the user can do, instead of only that no port could be opened.
TEST_F(SearchTest, PortsThatMayNotBeOpenedNameThePermissionProblem) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const std::vector<std::string> ports = {"/dev/pellox-missing", StartSim(Fast()).SlavePath(),
                                          StartSim(Fast()).SlavePath()};
  const std::string report = RunAsNobody([&] {
    int index = 7;
    uint32_t value = 7;
    const int32_t r = FindReaderPort(ports, 1, false, index, value);
    std::string raised;
    try {
      TReaderSession().Search(ports);
    } catch (const Exception& e) {
      raised = e.what();
    }
    return std::to_string(r) + " " + std::to_string(index) + "\n" + raised;
  });
  EXPECT_EQ(report.substr(0, report.find('\n')), std::to_string(VDL_E_ACCESS_DENIED) + " -1");
  const std::string raised = report.substr(report.find('\n') + 1);
  EXPECT_NE(raised.find(": Permission denied."), std::string::npos) << raised;
  EXPECT_NE(raised.find("sudo usermod -aG"), std::string::npos) << raised;
  EXPECT_NE(raised.find(ports[2]), std::string::npos) << raised;
}

// A refused port that may not hold a reader (a PC's own serial port) counts
// as one without a reader in a search that only the filter's ports may fail;
// one that may (a reader adapter, a port the user named) fails it as before.
struct TRefusalCase {
  const char* m_sName;
  bool m_fFiltered;  // a filter is given
  bool m_fReported;  // and it reports the refused port
  int32_t m_nResult;
};

class SearchRefusalTest : public SearchTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(SearchRefusalTest, RefusedPortIsReportedOnlyWhenItMayHoldAReader) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const TRefusalCase& c = GetParam();
  // No port opens in the child: a port's reader thread there could meet the
  // locks that the parent's threads held when it forked.
  const std::vector<std::string> ports = {"/dev/pellox-missing", StartSim(Fast()).SlavePath()};
  TPortFilter filter;
  if (c.m_fFiltered) filter = [&](const std::string& APort) { return c.m_fReported && APort == ports[1]; };
  const std::string report = RunAsNobody([&] {
    int index = 7;
    uint32_t value = 7;
    const int32_t r = FindReaderPort(ports, 1, false, index, value, filter);
    std::string raised = "none";
    try {
      TReaderSession().Search(ports, filter);
    } catch (const Exception& e) {
      raised = e.what();
    }
    return std::to_string(r) + " " + std::to_string(index) + "\n" + raised;
  });
  EXPECT_EQ(report.substr(0, report.find('\n')), std::to_string(c.m_nResult) + " -1");
  const std::string raised = report.substr(report.find('\n') + 1);
  if (c.m_nResult == 0)
    EXPECT_EQ(raised, "none");
  else
    EXPECT_NE(raised.find("sudo usermod -aG"), std::string::npos) << raised;
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchRefusalTest,
                         ::testing::Values(TRefusalCase{"NoFilter", false, false, VDL_E_ACCESS_DENIED},
                                           TRefusalCase{"MayHoldAReader", true, true, VDL_E_ACCESS_DENIED},
                                           TRefusalCase{"OwnSerialPort", true, false, 0}),
                         [](const ::testing::TestParamInfo<TRefusalCase>& AInfo) {
                           return std::string(AInfo.param.m_sName);
                         });

// The ports that the user named, and no other pty, may hold a reader.
TEST_F(SearchTest, NamedPortsMayHoldAReader) {
  const std::string named = StartSim(Fast()).SlavePath();
  const std::string other = StartSim(Fast()).SlavePath();
  TScopedEnv ports("PELLOX_EXTRA_PORTS", "/dev/pellox-missing:" + named);
  EXPECT_TRUE(VdlIsReaderPort(named));
  EXPECT_FALSE(VdlIsReaderPort(other));
  EXPECT_FALSE(VdlIsReaderPort("/dev/null"));
}

TEST_F(SearchTest, OldFirmwareReaderIsFoundWithWordZero) {
  TReaderSimOptions o = Fast();
  o.m_fOldFirmware = true;
  const std::string port = StartSim(o).Path();
  int index = -1;
  uint32_t value = 7;
  ASSERT_EQ(FindReaderPort({port}, 1, false, index, value), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(value, 0u);
}

TEST_F(SearchTest, SearchLeavesTheConnectionAlone) {
  StartSim(Fast());
  Connect();
  const std::string other = StartSim(Reader(0x02000000)).Path();
  int index = -1;
  uint32_t value = 0;
  ASSERT_EQ(FindReaderPort({other}, 1, false, index, value), 0);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(IsReaderPortOpen());
  uint32_t info = 0;
  EXPECT_EQ(RdGetVersion(info), 0);
  EXPECT_EQ(info, 0x01000102u);
}

struct TProbeCase {
  const char* m_sName;
  bool m_fOldFirmware, m_fSilent, m_fMissing;
  TBytes m_aAnswer;  // payload instead of the reader's own; empty: its own
  int32_t m_nResult;
  uint32_t m_nValue;
};

class ProbeTest : public SimFixture, public ::testing::WithParamInterface<TProbeCase> {};

TEST_P(ProbeTest, ResultAndValue) {
  const TProbeCase& c = GetParam();
  TReaderSimOptions o = Fast();
  o.m_nInfo = 0x01020304;
  o.m_fOldFirmware = c.m_fOldFirmware;
  o.m_fSilent = c.m_fSilent;
  if (!c.m_aAnswer.empty()) o.m_aAnswerFor[0x28] = c.m_aAnswer;
  const std::string port = c.m_fMissing ? MissingPort() : StartSim(o).Path();
  uint32_t value = 7;
  EXPECT_EQ(ProbePort(port, 1, false, value), c.m_nResult);
  EXPECT_EQ(value, c.m_nValue);
  EXPECT_FALSE(IsReaderPortOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbeTest,
                         ::testing::Values(TProbeCase{"reader", false, false, false, {}, 0, 0x01020304},
                                           TProbeCase{"old_firmware", true, false, false, {}, 0, 0},
                                           TProbeCase{"status", false, false, false, {0x02}, -152, 0},
                                           TProbeCase{"short", false, false, false, {0x55, 1, 2, 3}, RD_BAD_ANSWER, 0},
                                           TProbeCase{"silent", false, true, false, {}, RD_NO_ANSWER, 0},
                                           TProbeCase{"missing", false, false, true, {}, VDL_E_PORT_NOT_EXIST, 0}),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

}  // namespace

// ---- The session's search and probe steps.
namespace {

class SessionSearchTest : public SearchTest {
protected:
  TReaderSession m_oSession;
};

TEST_F(SessionSearchTest, SearchGivesThePortAndTheDecodedReader) {
  const std::vector<std::string> ports = {StartSim(Reader(0, true)).Path(), StartSim(Reader(0x02050000)).Path()};
  const std::optional<TFoundReader> found = m_oSession.Search(ports);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->m_sPort, ports[1]);
  EXPECT_EQ(found->m_oReader.m_nModel, rd_Parvel3K);
  EXPECT_EQ(VersionText(found->m_oReader.m_nVersion), "2.5");
  EXPECT_FALSE(m_oSession.IsOpen());  // the search is no connection
  EXPECT_TRUE(m_oSession.Port().empty());
}

TEST_F(SessionSearchTest, SearchWithoutReaderGivesNoneAndWithoutPortsRaises) {
  EXPECT_FALSE(m_oSession.Search({StartSim(Reader(0, true)).Path()}));
  try {
    m_oSession.Search({MissingPort()});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), ResultText(RD_NO_PORT_OPENED));
  }
}

TEST_F(SessionSearchTest, APreviousPortThatStillAnswersIsKeptWithoutPollingTheOthers) {
  const std::string other = StartSim(Reader(0x02000000)).Path();
  const std::string previous = StartSim(Reader(0x01000102)).Path();
  const std::optional<TFoundReader> found = m_oSession.SearchPreferring(previous, {other, previous});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->m_sPort, previous);
  EXPECT_EQ(found->m_oReader.m_nModel, rd_Parvel2K);
  EXPECT_EQ(Sim(0).FrameCount(), 0);
}

TEST_F(SessionSearchTest, APreviousPortThatIsGoneGivesWayToTheSearch) {
  const std::string other = StartSim(Reader(0x02000000)).Path();
  const std::optional<TFoundReader> found = m_oSession.SearchPreferring(MissingPort(), {other});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->m_sPort, other);
  EXPECT_EQ(found->m_oReader.m_nModel, rd_Parvel3K);
  EXPECT_EQ(m_oSession.SearchPreferring("", {other})->m_sPort, other);
}

TEST_F(SessionSearchTest, ProbeGivesTheReaderOrRaises) {
  TReaderSimOptions old = Fast();
  old.m_fOldFirmware = true;
  const TReaderInfo reader = m_oSession.Probe(StartSim(old).Path());
  EXPECT_EQ(reader.m_nModel, rd_LanyxK1);
  EXPECT_TRUE(reader.m_fOldFirmware);
  EXPECT_EQ(FoundReaderText(reader), "Reader found Lanyx-K1 v");
  try {
    m_oSession.Probe(MissingPort());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), ResultText(VDL_E_PORT_NOT_EXIST));
  }
}

}  // namespace

// ---- Network ports that cannot be opened: a search names the reason that a
// read of the same port gives.
namespace {

struct TNetFailureCase {
  const char* m_sName;
  netpeer::TPeerFault m_nFault;  // CloseAtOnce stands for no server at all
};

class SearchNetFailureTest : public SearchTest, public ::testing::WithParamInterface<TNetFailureCase> {
protected:
  // A server of the case's fault, one for each connection, on the same URL.
  std::string Url() {
    if (GetParam().m_nFault == netpeer::TPeerFault::CloseAtOnce) {
      if (m_sNone.empty()) m_sNone = "rfc2217://127.0.0.1:" + std::to_string(FreeLoopbackPort());
      return m_sNone;
    }
    m_aPeers.push_back(std::make_unique<netpeer::TRfc2217Peer>(GetParam().m_nFault));
    return m_aPeers.back()->Url();
  }
  std::string m_sNone;
  std::vector<std::unique_ptr<netpeer::TRfc2217Peer>> m_aPeers;
};

TEST_P(SearchNetFailureTest, TheSearchSaysWhatTheReadSays) {
  std::string url = Url();
  TReaderSession read;
  read.SetPort(url);
  std::string reason;
  try {
    read.Open();
  } catch (const Exception& e) {
    reason = e.what();
  }
  ASSERT_FALSE(reason.empty());
  // What the search says of AUrl: the read's reason, with its server's address.
  const std::string readAt = url.substr(url.find("//") + 2);
  const auto said = [&](const std::string& AUrl) {
    std::string r = reason;
    if (const size_t at = r.find(readAt); at != std::string::npos)
      r.replace(at, readAt.size(), AUrl.substr(AUrl.find("//") + 2));
    return FormatStr(LoadResString(rsSearchPortFailed), AUrl, r);
  };

  // Beside a port that opens but holds no reader.
  const std::string silent = StartSim(Reader(0, true)).Path();
  TReaderSession s;
  url = Url();
  EXPECT_FALSE(s.Search({silent, url}));
  EXPECT_EQ(s.NoReaderText("No reader answered."), "No reader answered. " + said(url));
  // Alone: not "No serial port could be opened." but the reason.
  url = Url();
  try {
    s.Search({url});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), said(url));
  }
  // The next search starts afresh.
  EXPECT_FALSE(s.Search({silent}));
  EXPECT_EQ(s.NoReaderText("No reader answered."), "No reader answered.");
}

INSTANTIATE_TEST_SUITE_P(Faults, SearchNetFailureTest,
                         ::testing::Values(TNetFailureCase{"refused_connection", netpeer::TPeerFault::CloseAtOnce},
                                           TNetFailureCase{"refused_option", netpeer::TPeerFault::RefuseComPort},
                                           TNetFailureCase{"wrong_baud_rate", netpeer::TPeerFault::WrongBaud}),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

// A host whose name server never answers holds the search no longer than
// the connect time-out, and the reader on the serial port is found; alone,
// the search says why.
TEST(SearchSilentResolver, ANameThatNeverResolvesCostsTheConnectTimeOutAtMost) {
  TTempDir dir("pellox-dns-");
  std::string result, whyNot;
  const bool ran = RunWithSilentResolver(
      dir.Path(),
      [&] {
        readersim::TReaderSimOptions o;
        o.m_fPacing = false;
        o.m_sLink = dir.File("reader");
        readersim::TReaderSim sim(o);
        sim.Start();
        const std::string url = std::string("socket://") + SILENT_HOST + ":2001";
        const auto start = std::chrono::steady_clock::now();
        TReaderSession s;
        const std::optional<TFoundReader> found = s.Search({url, sim.Path()});
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::string alone;
        try {
          s.Search({url});
        } catch (const Exception& e) {
          alone = e.what();
        }
        return std::to_string(found && found->m_sPort == sim.Path()) + " " + std::to_string(ms) + " " + alone;
      },
      result, whyNot);
  if (!ran) GTEST_SKIP() << "no private name server here: " << whyNot;
  int foundIt = 0;
  long long ms = 0;
  int used = 0;
  ASSERT_EQ(std::sscanf(result.c_str(), "%d %lld %n", &foundIt, &ms, &used), 2) << result;
  EXPECT_EQ(foundIt, 1);
  EXPECT_LT(ms, 15000) << "bounded by the connect time-out, not by the resolver's 30 s";
  EXPECT_NE(result.find("the name server did not answer for " + std::string(SILENT_HOST) + " within 5 s"),
            std::string::npos)
      << result.substr(used);
}

}  // namespace
