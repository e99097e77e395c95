// pellox-cli and readers behind ser2net: the virtual readers' ptys served on
// loopback ports as rfc2217:// and socket:// ports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "CliRun.h"
#include "Ser2net.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uAppUtils.h"

namespace {

using nlohmann::json;
using readersim::TReaderSim;
using readersim::TReaderSimOptions;

// Runs pellox-cli commands against virtual readers reached over TCP instead of directly through
// their ptys. StartServed must come before Url in a test: it starts the readers, hands their ptys
// to one TSer2net and clears the port list, after which the same index names a reader in Sim and
// its address in Url. Results are checked in the program's output and, for commands that write, in
// the simulated readers' own state. The refused connection needs no server at all.
class CliNetTest : public CliTest {
protected:
  // AReaders fast virtual readers behind one ser2net; the port list holds
  // only what ANetworkPorts gives.
  void StartServed(size_t AReaders) {
    std::vector<std::string> devices;
    for (size_t i = 0; i < AReaders; ++i) {
      TReaderSimOptions o;
      o.m_fPacing = false;
      devices.push_back(StartReader(o, "ttyR" + std::to_string(i)).SlavePath());
    }
    m_pServer = std::make_unique<TSer2net>(devices, m_oTmp.Path());
    // StartReader has published the readers' links in this variable; left there, find could answer
    // with a direct link instead of a network address.
    setenv("PELLOX_EXTRA_PORTS", "", 1);
  }
  TReaderSim& Sim(size_t AIndex = 0) { return m_oTmp.At(AIndex); }
  std::string Url(bool ATelnet, size_t AIndex = 0) const {
    return ATelnet ? m_pServer->Rfc2217(AIndex) : m_pServer->Socket(AIndex);
  }

  std::unique_ptr<TSer2net> m_pServer;
};

class CliNetSchemeTest : public CliNetTest, public ::testing::WithParamInterface<bool> {};

// The all-0xFF keys are IAC bytes on an rfc2217:// line.
TEST_P(CliNetSchemeTest, ReadAndWriteKeysKeepTheUrl) {
  StartServed(1);
  const std::string url = Url(GetParam());
  const std::string file = m_oTmp.File("read.rcf");
  const TCliRun r = RunCli({"read", url, "-o", file, "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_EQ(r.Json().at("port"), url);
  EXPECT_EQ(r.Json().at("model"), "Parvel 2K");
  TAppDoc doc;
  doc.SetFileName(file);
  doc.Open();
  EXPECT_EQ(doc.Port(), url) << "the document keeps the URL as its port";

  const TCliRun k = RunCli({"write-keys", url, TestData("pv2k-ff-keys.rcf"), "--transport-keys", "--json"});
  ASSERT_EQ(k.m_nExit, 0) << k.m_sErr;
  EXPECT_EQ(Sim().FrameCount(readersim::CMD_WRITE_KEY), 32);
  const readersim::TKey ff = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const auto& row : Sim().Keys())
    for (const readersim::TKey& key : row) EXPECT_EQ(key, ff);

  const TCliRun w = RunCli({"write", url, TestData("pv2k-keys.rcf")});
  ASSERT_EQ(w.m_nExit, 0) << w.m_sErr;
  EXPECT_EQ(Sim().Config()[0], 0x42) << "the document's mode, parity off";
}

INSTANTIATE_TEST_SUITE_P(Schemes, CliNetSchemeTest, ::testing::Bool(),
                         [](const auto& AInfo) { return AInfo.param ? "rfc2217" : "socket"; });

TEST_F(CliNetTest, FindAndPortsTakeUrlsFromTheEnvironmentAndTheSettings) {
  StartServed(2);
  // PELLOX_EXTRA_PORTS, colons and all.
  setenv("PELLOX_EXTRA_PORTS", Url(true, 0).c_str(), 1);
  TCliRun f = RunCli({"find", "--json"});
  ASSERT_EQ(f.m_nExit, 0) << f.m_sErr;
  EXPECT_EQ(f.Json().at("port"), Url(true, 0));

  // The window's settings.
  setenv("PELLOX_EXTRA_PORTS", "", 1);
  TAppConfig config;
  config.SetFileName(GetAppDataDir(true) + "/Pellox.xml");
  config.SetNetworkPorts({Url(false, 1), Url(true, 1)});
  const TCliRun p = RunCli({"ports"});
  ASSERT_EQ(p.m_nExit, 0) << p.m_sErr;
  EXPECT_TRUE(Contains(p.m_sOut, Url(true, 1) + "\n" + Url(false, 1) + "\n")) << p.m_sOut;
  f = RunCli({"find", "--json"});
  ASSERT_EQ(f.m_nExit, 0) << f.m_sErr;
  // Both addresses lead to reader 1, so either one is a correct answer.
  EXPECT_TRUE(f.Json().at("port") == Url(true, 1) || f.Json().at("port") == Url(false, 1)) << f.m_sOut;
}

TEST_F(CliNetTest, ApplyWithKeysToReadersBehindTheServer) {
  StartServed(2);
  const TCliRun r = RunCli({"apply", TestData("pv2k-keys.rcf"), Url(true, 0), Url(false, 1), "--keys", "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr << r.m_sOut;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Sim(i).Keys()[1][15], (readersim::TKey{0x20, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE})) << i;
    EXPECT_EQ(Sim(i).Config()[0], 0x42) << i;
  }
}

TEST_F(CliNetTest, ConnectionRefusedIsAPortError) {
  // The error message names host and port without the scheme, so that part is kept apart from the
  // URL.
  const std::string shown = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
  const TCliRun r = RunCli({"read", "rfc2217://" + shown, "--json"});
  EXPECT_EQ(r.m_nExit, 1) << r.m_sErr;
  EXPECT_TRUE(Contains(r.Json().at("error").get<std::string>(), "Cannot connect to " + shown + ": Connection refused."))
      << r.m_sOut;
}

}  // namespace
