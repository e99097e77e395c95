#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "uPortLibrary.h"

namespace {

TEST(PortLibrary, PortsSortWithoutCaseCharacterByCharacter) {
  std::vector<std::string> ports = {"COM2", "/dev/ttyUSB1", "com10", "COM1", "/dev/pts/3"};
  SortPortNames(ports);
  EXPECT_EQ(ports, (std::vector<std::string>{"/dev/pts/3", "/dev/ttyUSB1", "COM1", "com10", "COM2"}));
}

// The port library gives at most as many ports as asked for; the list asks
// until it has them all.
class PortListCount : public ::testing::TestWithParam<int> {};

TEST_P(PortListCount, HoldsEveryPort) {
  TTempDir dir("pl", "/tmp");  // short: the names must fit the port records
  std::vector<std::string> ports;
  std::string extra;
  for (int i = 0; i < GetParam(); ++i) {
    ports.push_back(dir.File("p" + std::to_string(100 + i)));
    WriteFile(ports.back(), "");
    extra += (extra.empty() ? "" : ":") + ports.back();
  }
  TScopedEnv env("PELLOX_EXTRA_PORTS", extra);
  std::vector<std::string> listed;
  for (const std::string& p : ReadPortList())
    if (p.rfind(dir.Path(), 0) == 0) listed.push_back(p);
  EXPECT_EQ(listed, ports);
}

INSTANTIATE_TEST_SUITE_P(Counts, PortListCount, ::testing::Values(1, 15, 16, 17, 32, 100));

// The window's check of a typed port name agrees with what the port library opens.
TEST(PortLibrary, NetworkPortNames) {
  for (const char* name :
       {"rfc2217://bench1:2001", "socket://192.168.0.7:4001", "rfc2217://[::1]:7000", "socket://bench-2.lab:65535"})
    EXPECT_TRUE(IsNetworkPortName(name)) << name;
  for (const char* name : {"rfc2217://bench1", "rfc2217://:2001", "rfc2217://bench1:0", "rfc2217://bench1:65536",
                           "rfc2217://bench1:2001/x", "rfc2217://be nch:2001", "telnet://bench1:23", "/dev/ttyUSB0",
                           " rfc2217://bench1:2001"})
    EXPECT_FALSE(IsNetworkPortName(name)) << name;
}

}  // namespace
