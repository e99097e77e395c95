// pellox-cli ended from outside while it holds a port: SIGTERM, SIGHUP and
// SIGINT close the port and give 128 + the signal; after a SIGKILL, which
// nothing catches, the port opens again for another user all the same.

#include <signal.h>
#include <sys/stat.h>

#include <chrono>

#include "ChildProcess.h"
#include "CliFixture.h"
#include "PortHolders.h"

namespace {

struct TSignalCase {
  const char* m_sName;
  int m_nSignal;
  int m_nExit;
};

class CliSignalTest : public CliTest, public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(CliSignalTest, PortIsFreeAfterwards) {
  readersim::TReaderSimOptions o;
  o.m_fSilent = true;  // the command waits for its answer, holding the port
  readersim::TReaderSim& reader = StartReader(o);
  ASSERT_EQ(chmod(reader.SlavePath().c_str(), 0666), 0);
  const std::string log = m_oTmp.File("vdl.log");
  TProgram cli(PELLOX_CLI_PATH, {"--log", log, "state", Port()}, ChildEnvironment({}), m_oTmp.File("out.txt"));
  ASSERT_TRUE(cli.Started());
  ASSERT_TRUE(WaitUntil([&] { return reader.FrameCount() > 0 || !cli.Running(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(cli.Running()) << ReadFile(m_oTmp.File("out.txt"));
  ASSERT_TRUE(PortLocked(reader.SlavePath()));
  ASSERT_EQ(kill(cli.Pid(), GetParam().m_nSignal), 0);
  ASSERT_TRUE(WaitUntil([&] { return !cli.Running(); }, std::chrono::seconds(30)));
  EXPECT_EQ(cli.Poll(), GetParam().m_nExit) << ReadFile(m_oTmp.File("out.txt"));
  // A caught signal closes the port in order, as the debug log shows.
  EXPECT_EQ(Contains(ReadFile(log), "close " + Port()), GetParam().m_nSignal != SIGKILL) << ReadFile(log);
  EXPECT_FALSE(PortLocked(reader.SlavePath()));
  EXPECT_EQ(PortRefusedToUser(reader.SlavePath()), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(TSignalCase{"Term", SIGTERM, 143}, TSignalCase{"Int", SIGINT, 130},
                                           TSignalCase{"Hup", SIGHUP, 129}, TSignalCase{"Kill", SIGKILL, 137}),
                         [](const ::testing::TestParamInfo<TSignalCase>& AInfo) { return AInfo.param.m_sName; });

}  // namespace
