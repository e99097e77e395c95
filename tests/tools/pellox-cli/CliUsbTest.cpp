// pellox-cli and USB adapters (a faked sysfs and /dev in the test's folder,
// their nodes leading to virtual readers): descriptions in ports, documents
// that keep the stable name and find the adapter on another socket, the
// read-back of every write, and the inventory of a site.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ChildRun.h"
#include "CliFixture.h"
#include "CliRun.h"
#include "FakeSys.h"

namespace {

using nlohmann::json;
using readersim::TReaderSim;
using readersim::TReaderSimOptions;

const char* const kById = "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
const char* const kNotKept = "The reader did not keep the configuration.";

class CliUsbTest : public CliTest {
protected:
  // The FTDI adapter with serial ASerial on bus port ABus (1-1, 1-2...),
  // as tty AName, leading to the reader ANode.
  void Plug(const std::string& AName, const std::string& ABus, const std::string& ANode, bool AUdevLink,
            const char* ASerial = "A10K3XYZ") {
    m_oSys.AddUsbDevice("pci0/usb1/" + ABus, "0403", "6001", "FTDI", "FT232R USB UART", ASerial);
    const std::string link = std::string("usb-FTDI_FT232R_USB_UART_") + ASerial + "-if00-port0";
    m_oSys.AddUsbSerialTty(AName, "pci0/usb1/" + ABus, ANode, AUdevLink ? link : std::string());
  }
  std::string Node(const std::string& AName) const { return m_oSys.Dev() + "/" + AName; }
  std::string ById() const { return m_oSys.ById() + "/" + kById; }

  TFakeSys m_oSys{m_oTmp.File("root")};
  TScopedEnv m_oRoot{"PELLOX_PORT_ROOT", m_oTmp.File("root")};
};

TEST_F(CliUsbTest, PortsDescribeTheUsbAdapters) {
  TReaderSim& a = StartReader({}, "rdA");
  Plug("ttyUSB0", "1-1", a.SlavePath(), false);
  m_oSys.AddTty("ttyS0", "pnp0/00:01", "4", true, "/dev/zero");
  // A CDC-ACM adapter without strings: its ids stand for them.
  m_oSys.AddUsbDevice("pci0/usb1/1-2", "0403", "6015");
  m_oSys.AddTty("ttyACM0", "pci0/usb1/1-2/1-2:1.0", nullptr, true, "/dev/full");
  std::ofstream(m_oSys.Root() + "/sys/devices/pci0/usb1/1-2/1-2:1.0/bInterfaceNumber") << "00\n";

  const TCliRun r = RunCli({"ports"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  const std::vector<std::string> lines = Lines(r.m_sOut);
  auto has = [&](const std::string& ALine) { return std::find(lines.begin(), lines.end(), ALine) != lines.end(); };
  EXPECT_TRUE(has(Node("ttyUSB0") + "\t0403:6001\tFT232R USB UART\tA10K3XYZ\t" + ById())) << r.m_sOut;
  EXPECT_TRUE(has(Node("ttyACM0") + "\t0403:6015\t\t\t" + m_oSys.ById() + "/usb-0403_6015-if00")) << r.m_sOut;
  EXPECT_TRUE(has(Node("ttyS0"))) << r.m_sOut;
  // The reader's link of PELLOX_EXTRA_PORTS leads to the same adapter.
  EXPECT_TRUE(has(Port(0) + "\t0403:6001\tFT232R USB UART\tA10K3XYZ\t" + ById())) << r.m_sOut;

  const TCliRun j = RunCli({"ports", "--json"});
  ASSERT_EQ(j.m_nExit, 0) << j.m_sErr;
  const json devices = j.Json().at("devices");
  const std::vector<std::string> names = j.Json().at("ports");
  ASSERT_EQ(devices.size(), names.size());
  for (const json& d : devices) {
    if (d.at("port") == Node("ttyUSB0") || d.at("port") == Port(0)) {
      EXPECT_EQ(d.at("usb"), (json{{"vendorId", "0403"},
                                   {"productId", "6001"},
                                   {"manufacturer", "FTDI"},
                                   {"product", "FT232R USB UART"},
                                   {"serial", "A10K3XYZ"},
                                   {"device", Node("ttyUSB0")},
                                   {"byId", ById()}}));
    } else if (d.at("port") != Node("ttyACM0")) {
      EXPECT_FALSE(d.contains("usb")) << d;
    }
  }
}

// A device's string descriptors are the device's to choose: terminal
// escapes, tabs and line ends in them come out escaped on the port's line, so
// that neither the terminal nor a script reading the fields is misled; the
// JSON keeps them as they are.
struct THostileCase {
  const char* m_sName;
  std::string m_sProduct, m_sSerial;
  std::string m_sShownProduct, m_sShownSerial;
};

void PrintTo(const THostileCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliHostileUsbTest : public CliUsbTest, public ::testing::WithParamInterface<THostileCase> {};

TEST_P(CliHostileUsbTest, PortsEscapesTheDevicesStrings) {
  const THostileCase& c = GetParam();
  m_oSys.AddUsbDevice("pci0/usb1/1-1", "0403", "6001", "FTDI", c.m_sProduct.c_str(), c.m_sSerial.c_str());
  m_oSys.AddUsbSerialTty("ttyUSB0", "pci0/usb1/1-1", "/dev/null");
  const TCliRun r = RunCli({"ports"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  std::string line;
  for (const std::string& l : Lines(r.m_sOut))
    if (l.rfind(Node("ttyUSB0") + "\t", 0) == 0) line = l;
  const std::vector<std::string> fields = [&] {
    std::vector<std::string> a;
    for (size_t p = 0, e; p <= line.size(); p = e + 1) {
      e = std::min(line.find('\t', p), line.size());
      a.push_back(line.substr(p, e - p));
    }
    return a;
  }();
  ASSERT_EQ(fields.size(), 5u) << line;
  EXPECT_EQ(fields[2], c.m_sShownProduct);
  EXPECT_EQ(fields[3], c.m_sShownSerial);
  EXPECT_EQ(r.m_sOut.find_first_of("\x1b\r\x07"), std::string::npos) << r.m_sOut;

  const TCliRun j = RunCli({"ports", "--json"});
  ASSERT_EQ(j.m_nExit, 0) << j.m_sErr;
  const json devices = j.Json().at("devices");
  for (const json& d : devices)
    if (d.at("port") == Node("ttyUSB0")) {
      EXPECT_EQ(d.at("usb").at("product"), c.m_sProduct);
      EXPECT_EQ(d.at("usb").at("serial"), c.m_sSerial);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliHostileUsbTest,
    ::testing::Values(THostileCase{"WindowTitle", "FT232R\x1b]0;owned\x07", "A1", "FT232R\\x1B]0;owned\\x07", "A1"},
                      THostileCase{"ClearScreen", "UART", "\x1b[2J\x1b[H", "UART", "\\x1B[2J\\x1B[H"},
                      THostileCase{"TabAndCarriageReturn", "FT\tfake", "A1\rB2", "FT\\x09fake", "A1\\x0DB2"},
                      THostileCase{"ControlOfTheUpperHalf",
                                   "UART\xc2\x9b"
                                   "2J",
                                   "A1", "UART\\u009B2J", "A1"},
                      THostileCase{"Cyrillic", "Считыватель", "№1", "Считыватель", "№1"}),
    [](const ::testing::TestParamInfo<THostileCase>& AInfo) { return std::string(AInfo.param.m_sName); });

// A PC's own serial port that the user may not open (/dev/ttyS0, mode 0660
// root:dialout) is a port without a reader in a search of all ports: it is
// reported and the batch ends well. A port named on the command line, and one
// that may well hold a reader (a port of PELLOX_EXTRA_PORTS), still fails.
// Root opens every port, so the program runs as nobody.
struct TRefusedCase {
  const char* m_sName;
  std::vector<std::string> m_aArgs;  // "{doc}" the document, "{refused}" the refused port, "{0}" a reader's port
  bool m_fRefusedIsNamedByTheUser;   // the refused port is an entry of PELLOX_EXTRA_PORTS
  int m_nExit;
  const char* m_sStatus;  // of the refused port
};
void PrintTo(const TRefusedCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliRefusedPortTest : public CliUsbTest, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(CliRefusedPortTest, CountsAsWithoutAReaderOnlyWhenFound) {
  const TRefusedCase& c = GetParam();
  if (!CanBecomeNobody()) GTEST_SKIP() << "needs root to become another user";
  ASSERT_EQ(chmod(m_oTmp.Path().c_str(), 0755), 0);
  TReaderSim& a = StartReader({}, "rdA");
  TReaderSim& b = StartReader({}, "rdB");
  TReaderSimOptions silent;
  silent.m_fSilent = true;
  TReaderSim& refused = StartReader(silent, "rdS");
  for (TReaderSim* s : {&a, &b}) ASSERT_EQ(chmod(s->SlavePath().c_str(), 0666), 0);
  ASSERT_EQ(chmod(refused.SlavePath().c_str(), 0600), 0);
  std::string refusedPort = Port(2);
  if (c.m_fRefusedIsNamedByTheUser) {
    setenv("PELLOX_EXTRA_PORTS", (Port(0) + ":" + Port(1) + ":" + Port(2)).c_str(), 1);
  } else {
    setenv("PELLOX_EXTRA_PORTS", (Port(0) + ":" + Port(1)).c_str(), 1);
    m_oSys.AddTty("ttyS0", "pnp0/00:01", "4", true, refused.SlavePath());
    refusedPort = Node("ttyS0");
  }
  const std::string doc = m_oTmp.File("site.rcf");
  WriteFile(doc, ReadFile(TestData("pv2k-keys.rcf")));
  std::vector<std::string> args;
  for (const std::string& w : c.m_aArgs)
    args.push_back(w == "{doc}" ? doc : w == "{refused}" ? refusedPort : w == "{0}" ? Port(0) : w);
  args.push_back("--json");
  // A build tree below root's home (mode 0700) is out of nobody's reach.
  const std::string exe = m_oTmp.File("pellox-cli");
  std::filesystem::copy_file(PELLOX_CLI_PATH, exe);
  ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
  const std::string report = RunAsNobody([&] {
    const TCliRun r = RunCli(args, exe);
    return std::to_string(r.m_nExit) + "\n" + r.m_sOut;
  });
  const size_t lf = report.find('\n');
  EXPECT_EQ(report.substr(0, lf), std::to_string(c.m_nExit)) << report;
  const json j = json::parse(report.substr(lf + 1));
  const json results = j.contains("results") ? j.at("results") : j.at("readers");
  bool seen = false;
  for (const json& r : results) {
    if (r.at("port") != refusedPort) {
      EXPECT_NE(r.at("status"), "failed") << r;
      continue;
    }
    seen = true;
    EXPECT_EQ(r.at("status"), c.m_sStatus) << r;
    EXPECT_TRUE(Contains(r.at("message").get<std::string>(), "Permission denied")) << r;
  }
  EXPECT_TRUE(seen) << j;
  EXPECT_EQ(refused.FrameCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliRefusedPortTest,
    ::testing::Values(TRefusedCase{"ApplyToAllFound", {"apply", "{doc}", "--keys"}, false, 0, "noReader"},
                      TRefusedCase{"InventoryOfAllFound", {"inventory"}, false, 0, "noReader"},
                      TRefusedCase{"ApplyAuto", {"apply", "{doc}", "auto"}, false, 0, "noReader"},
                      TRefusedCase{"ApplyNamed", {"apply", "{doc}", "{refused}", "{0}"}, false, 1, "failed"},
                      TRefusedCase{"InventoryNamed", {"inventory", "{refused}", "{0}"}, false, 1, "failed"},
                      TRefusedCase{"ApplyToAPortTheUserNamed", {"apply", "{doc}"}, true, 1, "failed"}),
    [](const ::testing::TestParamInfo<TRefusedCase>& AInfo) { return std::string(AInfo.param.m_sName); });

class CliStableNameTest : public CliUsbTest, public ::testing::WithParamInterface<bool> {};

// The document remembers the adapter, not the socket: the next day it is
// ttyUSB1, and another adapter took ttyUSB0.
TEST_P(CliStableNameTest, DocumentFindsItsAdapterOnAnotherSocket) {
  const bool udevLinks = GetParam();
  TReaderSimOptions mine;
  mine.m_nMode = 7;
  TReaderSim& a = StartReader(mine, "rdA");
  TReaderSim& other = StartReader({}, "rdO");
  Plug("ttyUSB0", "1-1", a.SlavePath(), udevLinks);
  const std::string doc = m_oTmp.File("site.rcf");
  const TCliRun read = RunCli({"read", Node("ttyUSB0"), "-o", doc});
  ASSERT_EQ(read.m_nExit, 0) << read.m_sErr;
  EXPECT_EQ(RunCli({"show", doc, "--json"}).Json().at("port"), ById());

  m_oSys.Remove("ttyUSB0");
  Plug("ttyUSB0", "1-2", other.SlavePath(), udevLinks, "B20Q9");
  Plug("ttyUSB1", "1-3", a.SlavePath(), udevLinks);
  const TCliRun write = RunCli({"write", ById(), doc, "--verify"});
  EXPECT_EQ(write.m_nExit, 0) << write.m_sErr;
  EXPECT_EQ(a.FrameCount(0x1C), 1);
  EXPECT_EQ(other.FrameCount(), 0);

  // Unplugged: the stable name is a port that does not exist.
  m_oSys.Remove("ttyUSB1");
  const TCliRun gone = RunCli({"state", ById()});
  EXPECT_EQ(gone.m_nExit, 1);
  EXPECT_TRUE(Contains(gone.m_sErr, "Port not exist.")) << gone.m_sErr;
}

INSTANTIATE_TEST_SUITE_P(UdevLinks, CliStableNameTest, ::testing::Bool());

struct TVerifyCase {
  std::vector<std::string> m_aArgs;  // after the port; "{doc}" the document
  uint8_t m_nState;                  // the forgetful reader's state, which it keeps
};

class CliVerifyTest : public CliUsbTest, public ::testing::WithParamInterface<TVerifyCase> {};

// Each command that writes, with --verify: a forgetful reader fails it with
// exit 1, a reader that keeps what it is sent passes.
TEST_P(CliVerifyTest, ForgetfulReaderFailsTheWrite) {
  TReaderSimOptions forgetful;
  forgetful.m_fForgetful = true;
  forgetful.m_nState = GetParam().m_nState;
  StartReader(forgetful, "rdF");
  StartReader({}, "rdK");
  for (const size_t reader : {0u, 1u}) {
    std::vector<std::string> args = {GetParam().m_aArgs[0], Port(reader)};
    for (size_t i = 1; i < GetParam().m_aArgs.size(); ++i)
      args.push_back(GetParam().m_aArgs[i] == "{doc}" ? TestData("pv2k-keys.rcf") : GetParam().m_aArgs[i]);
    args.push_back("--verify");
    const TCliRun r = RunCli(args);
    EXPECT_EQ(r.m_nExit, reader == 0 ? 1 : 0) << r.m_sErr;
    EXPECT_EQ(Contains(r.m_sErr, kNotKept), reader == 0) << r.m_sErr;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CliVerifyTest,
                         ::testing::Values(TVerifyCase{{"write", "{doc}"}, 0}, TVerifyCase{{"reset"}, 0},
                                           TVerifyCase{{"set-key", "A1B2C3D4E5F6", "5"}, 0},
                                           TVerifyCase{{"reset-key"}, 3}));

// Four readers of the three models, one behind a USB adapter, and a port
// without a reader: one command records them all.
TEST_F(CliUsbTest, InventoryRecordsEveryReader) {
  TReaderSimOptions p2k;
  p2k.m_nState = 3;
  p2k.m_nMode = 2;
  p2k.m_nUid4 = 0x21;
  TReaderSimOptions p3k;
  p3k.m_nInfo = 0x02050000;
  p3k.m_nMode = 0x47;  // mode 7, no parity
  p3k.m_nUid7 = 0x80;
  TReaderSimOptions lanyx;
  lanyx.m_nInfo = 0x00030201;
  lanyx.m_nMode = 9;
  TReaderSimOptions lanyxOld;
  lanyxOld.m_nInfo = 0;
  lanyxOld.m_fOldFirmware = true;
  lanyxOld.m_nUid4 = 0x01;
  TReaderSimOptions silent;
  silent.m_fSilent = true;
  TReaderSim& a = StartReader(p2k, "rdA");
  StartReader(p3k, "rdB");
  StartReader(lanyx, "rdC");
  StartReader(lanyxOld, "rdD");
  StartReader(silent, "rdS");
  Plug("ttyUSB0", "1-1", a.SlavePath(), true);
  const std::vector<std::string> ports = {Node("ttyUSB0"), Port(1), Port(2), Port(3), Port(4)};
  std::vector<std::string> args = {"inventory", "--json"};
  args.insert(args.begin() + 1, ports.begin(), ports.end());

  const TCliRun r = RunCli(args);
  EXPECT_EQ(r.m_nExit, 1) << r.m_sErr;  // a named port without a reader
  const json usb = {
      {"vendorId", "0403"},   {"productId", "6001"},       {"manufacturer", "FTDI"}, {"product", "FT232R USB UART"},
      {"serial", "A10K3XYZ"}, {"device", Node("ttyUSB0")}, {"byId", ById()}};
  auto reader = [](const std::string& APort, const char* AModel, const char* AVersion, bool AOld, int AState, int AMode,
                   bool ANoParity, int AUid1K, int AUidUL) {
    return json{{"port", APort},       {"status", "read"}, {"model", AModel}, {"version", AVersion},
                {"oldFirmware", AOld}, {"state", AState},  {"mode", AMode},   {"noParity", ANoParity},
                {"uid1k", AUid1K},     {"uidul", AUidUL}};
  };
  json first = reader(Node("ttyUSB0"), "Parvel 2K", "1.0.1.2", false, 3, 2, false, 0x21, 0);
  first["usb"] = usb;
  const json expected = {{"readers",
                          {first,
                           reader(Port(1), "Parvel 3K", "2.5", false, 0, 7, true, 0, 0x80),
                           reader(Port(2), "Lanyx-K1", "0.3.2.1", false, 0, 9, false, 0, 0),
                           reader(Port(3), "Lanyx-K1", "", true, 0, 1, false, 1, 0),
                           {{"port", Port(4)}, {"status", "noReader"}, {"message", "Device is not responding."}}}},
                         {"read", 4},
                         {"failed", 0},
                         {"noReader", 1}};
  EXPECT_EQ(r.Json(), expected);

  // The lines as each port finishes, then the summary; nothing was written.
  const TCliRun t = RunCli({"inventory", Port(1), Port(4)});
  EXPECT_EQ(t.m_nExit, 1) << t.m_sErr;
  EXPECT_EQ(Lines(t.m_sOut), (std::vector<std::string>{
                                 Port(1) + ": Parvel 3K 2.5, state 0, mode 7, no parity, UID-4 0x00, UID-7 0x80",
                                 Port(4) + ": Device is not responding.", "1 readers, 0 failed, 1 without a reader"}))
      << t.m_sOut;
  for (size_t i = 0; i < m_oTmp.Count(); ++i)
    EXPECT_EQ(m_oTmp.At(i).FrameCount(0x1C) + m_oTmp.At(i).FrameCount(0x1A), 0);
}

}  // namespace
