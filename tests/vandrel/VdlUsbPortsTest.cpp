// The USB adapters behind the ports: descriptions from a faked sysfs, the
// stable names from udev's links or in their shape, and opening a stable
// name on whatever node the adapter has.

#include "FakeSys.h"
#include "VandrelUsb.h"
#include "VdlTestPty.h"
#include "vdlPortList.h"
#include "vdlText.h"
#include "vdlUsbPorts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct TByIdCase {
  const char* m_sManufacturer;  // null: the device has no such string
  const char* m_sProduct;
  const char* m_sSerial;
  const char* m_sPort;  // port_number, null for a CDC-ACM tty
  const char* m_sName;
};

// The test's paths are ASCII.
std::u16string U16(const std::string& AText) { return std::u16string(AText.begin(), AText.end()); }

class ByIdName : public ::testing::TestWithParam<TByIdCase> {};

TEST_P(ByIdName, AsUdevNamesTheLink) {
  const TByIdCase& c = GetParam();
  TTestDir oDir;
  TFakeSys oSys(oDir.Path());
  oSys.AddUsbDevice("pci0/usb1/1-1", "0403", "6015", c.m_sManufacturer, c.m_sProduct, c.m_sSerial);
  if (c.m_sPort) {
    oSys.AddUsbSerialTty("ttyUSB0", "pci0/usb1/1-1", "/dev/null");
  } else {
    oSys.AddTty("ttyACM0", "pci0/usb1/1-1/1-1:1.0");
    std::ofstream(oDir.Path() + "/sys/devices/pci0/usb1/1-1/1-1:1.0/bInterfaceNumber") << "00\n";
  }
  const auto oAdapter = VdlReadUsbAdapter(oSys.ClassTty() + (c.m_sPort ? "/ttyUSB0" : "/ttyACM0"));
  ASSERT_TRUE(oAdapter);
  EXPECT_EQ(oAdapter->m_oId.m_nVendor, 0x0403);
  EXPECT_EQ(oAdapter->m_oId.m_nProduct, 0x6015);
  EXPECT_EQ(VdlByIdName(*oAdapter), c.m_sName);
}

INSTANTIATE_TEST_SUITE_P(Table, ByIdName,
                         ::testing::Values(TByIdCase{"FTDI", "FT232R USB UART", "A10K3XYZ", "0",
                                                     "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0"},
                                           TByIdCase{nullptr, nullptr, nullptr, nullptr, "usb-0403_6015-if00"},
                                           // White space folds to one "_"; a slash or a quote never reaches the path.
                                           TByIdCase{"  Silicon  Labs ", "CP2102 USB/UART \"Bridge\"", "0001", "0",
                                                     "usb-Silicon_Labs_CP2102_USB_UART__Bridge__0001-if00-port0"},
                                           TByIdCase{"FTDI", "FT230X", "../../etc", "0",
                                                     "usb-FTDI_FT230X_.._.._etc-if00-port0"},
                                           // A serial that is not plain ASCII is left out, as udev leaves it out.
                                           TByIdCase{"FTDI", "FT230X", "A1,B2", "0", "usb-FTDI_FT230X-if00-port0"}));

class UsbPortsTest : public ::testing::Test {
protected:
  UsbPortsTest() {
    // Each node leads to a device of its own, as in /dev.
    m_oSys.AddTty("ttyS0", "pnp0/00:01", "4", true, "/dev/zero");
    m_oSys.AddUsbDevice("pci0/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A10K3XYZ");
  }
  std::string Node(const char* AName) const { return m_oSys.Dev() + "/" + AName; }
  std::string ById() const { return m_oSys.ById() + "/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0"; }

  TTestDir m_oDir;
  TFakeSys m_oSys{m_oDir.Path()};
  TScopedEnv m_oRoot{"PELLOX_PORT_ROOT", m_oDir.Path()};
};

// udev's link and the name in its shape are the same stable name.
TEST_F(UsbPortsTest, StableNameFromTheLinkOrFromSysfs) {
  for (const bool fLink : {true, false}) {
    SCOPED_TRACE(fLink ? "udev's link" : "sysfs only");
    TTestDir oDir;
    TFakeSys oSys(oDir.Path());
    oSys.AddUsbDevice("pci0/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A10K3XYZ");
    // udev may name a link otherwise (its own rules): the link wins.
    oSys.AddUsbSerialTty("ttyUSB0", "pci0/usb1/1-1", "/dev/null", fLink ? "site-reader-1" : "");
    oSys.AddTty("ttyS0", "pnp0/00:01", "4");
    const auto aPorts = VdlScanUsbPorts(oDir.Path());
    ASSERT_EQ(aPorts.size(), 1u);
    EXPECT_EQ(aPorts[0].m_sNode, oSys.Dev() + "/ttyUSB0");
    EXPECT_EQ(aPorts[0].m_sById,
              oSys.ById() + (fLink ? "/site-reader-1" : "/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0"));
  }
}

TEST_F(UsbPortsTest, InterfaceDescribesUsbPortsOnly) {
  m_oSys.AddUsbSerialTty("ttyUSB3", "pci0/usb1/1-1", "/dev/null");
  TVdlUsbPortInfo oInfo{};
  const std::u16string sNode = U16(Node("ttyUSB3"));
  ASSERT_EQ(VDL_GetPortUsbInfo(sNode.c_str(), &oInfo), 0);
  EXPECT_EQ(oInfo.m_nVendor, 0x0403);
  EXPECT_EQ(oInfo.m_nProduct, 0x6001);
  EXPECT_EQ(VdlUtf16ToUtf8(oInfo.m_sManufacturer), "FTDI");
  EXPECT_EQ(VdlUtf16ToUtf8(oInfo.m_sProduct), "FT232R USB UART");
  EXPECT_EQ(VdlUtf16ToUtf8(oInfo.m_sSerial), "A10K3XYZ");
  EXPECT_EQ(VdlUtf16ToUtf8(oInfo.m_sDevice), Node("ttyUSB3"));
  EXPECT_EQ(VdlUtf16ToUtf8(oInfo.m_sById), ById());

  // The stable name describes the same adapter.
  const std::u16string sById = U16(ById());
  TVdlUsbPortInfo oByName{};
  ASSERT_EQ(VDL_GetPortUsbInfo(sById.c_str(), &oByName), 0);
  EXPECT_EQ(VdlUtf16ToUtf8(oByName.m_sDevice), Node("ttyUSB3"));

  const std::u16string sBoard = U16(Node("ttyS0"));
  EXPECT_EQ(VDL_GetPortUsbInfo(sBoard.c_str(), &oInfo), 1);
  EXPECT_EQ(oInfo.m_nVendor, 0);
  EXPECT_EQ(oInfo.m_sProduct[0], 0);
  EXPECT_EQ(VDL_GetPortUsbInfo(u"/dev/ttyUSB77", &oInfo), 1);
  EXPECT_EQ(VDL_GetPortUsbInfo(nullptr, &oInfo), VDL_E_INVALID_ARG);
  EXPECT_EQ(VDL_GetPortUsbInfo(sNode.c_str(), nullptr), VDL_E_INVALID_ARG);
}

// The adapter moved to another socket: ttyUSB0 is gone, it is ttyUSB1 now,
// and udev made no link. Its stable name opens it there.
TEST_F(UsbPortsTest, StableNameOpensTheAdapterOnItsNodeOfToday) {
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  m_oSys.AddUsbSerialTty("ttyUSB0", "pci0/usb1/1-1", oPty.SlavePath());
  EXPECT_EQ(VdlPortOpenPath(m_oDir.Path(), ById()), Node("ttyUSB0"));
  m_oSys.Remove("ttyUSB0");
  m_oSys.AddUsbDevice("pci0/usb1/1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A10K3XYZ");
  m_oSys.AddUsbSerialTty("ttyUSB1", "pci0/usb1/1-2", oPty.SlavePath());
  EXPECT_EQ(VdlPortOpenPath(m_oDir.Path(), ById()), Node("ttyUSB1"));
  // Other names are opened as they are.
  EXPECT_EQ(VdlPortOpenPath(m_oDir.Path(), Node("ttyS0")), Node("ttyS0"));
  EXPECT_EQ(VdlPortOpenPath(m_oDir.Path(), m_oSys.ById() + "/usb-gone-if00"), m_oSys.ById() + "/usb-gone-if00");

  const std::u16string sById = U16(ById());
  TVdlPortParams oParams{};
  oParams.m_pName = sById.c_str();
  oParams.m_nKind = VDL_PORT_KIND_SERIAL;
  oParams.m_nBaudRate = 9600;
  uintptr_t hPort = 0;
  ASSERT_EQ(VDL_Port_Open(&hPort, &oParams), 0);
  const uint8_t aByte = 0x5A;
  EXPECT_EQ(VDL_Port_Write(hPort, &aByte, 1), 0);
  EXPECT_EQ(oPty.Receive(1), std::vector<uint8_t>{0x5A});
  EXPECT_EQ(VDL_CloseHandle(hPort), 0);
}

}  // namespace

namespace {

// An adapter's strings from a faked tree that holds what sysfs never does.
struct THostileCase {
  const char* m_sName;
  void (*m_pMake)(const std::string& APath);
};

void MakeFifo(const std::string& APath) { ASSERT_EQ(mkfifo(APath.c_str(), 0600), 0); }
void MakeZeroLink(const std::string& APath) { std::filesystem::create_symlink("/dev/zero", APath); }
void MakeFolder(const std::string& APath) { std::filesystem::create_directory(APath); }
// 200 MB without a line end: two pages of digits, then a hole.
void MakeHuge(const std::string& APath) {
  std::ofstream(APath) << std::string(8192, '4');
  std::filesystem::resize_file(APath, 200u << 20);
}

class HostileAttributeTest : public ::testing::TestWithParam<THostileCase> {};

TEST_P(HostileAttributeTest, ReadsAPageOfARegularFileAtMost) {
  TTestDir oDir;
  TFakeSys oSys(oDir.Path());
  oSys.AddUsbDevice("pci0/usb1/1-1", "0403", "6001", "FTDI", nullptr, "A10K3XYZ");
  const std::string sProduct = oDir.Path() + "/sys/devices/pci0/usb1/1-1/product";
  GetParam().m_pMake(sProduct);
  oSys.AddUsbSerialTty("ttyUSB0", "pci0/usb1/1-1", "/dev/null");
  oSys.AddTty("ttyS0", "pnp0/00:01", nullptr, true, "/dev/zero");
  GetParam().m_pMake(oDir.Path() + "/sys/devices/pnp0/00:01/tty/ttyS0/type");

  const auto oAdapter = VdlReadUsbAdapter(oSys.ClassTty() + "/ttyUSB0");
  ASSERT_TRUE(oAdapter);
  EXPECT_LE(oAdapter->m_sProduct.size(), 4096u);
  EXPECT_EQ(oAdapter->m_sSerial, "A10K3XYZ");
  TScopedEnv oRoot("PELLOX_PORT_ROOT", oDir.Path());
  TVdlUsbPortInfo oInfo{};
  const std::u16string sNode = U16(oSys.Dev() + "/ttyUSB0");
  EXPECT_EQ(VDL_GetPortUsbInfo(sNode.c_str(), &oInfo), 0);
  EXPECT_EQ(oInfo.m_sProduct[0], 0) << "none, or too long for the field";
  const auto aPorts = VdlScanSystemPorts(oSys.ClassTty(), oSys.Dev(), {});
  EXPECT_EQ(aPorts.size(), 2u) << "a board port whose type cannot be read is listed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileAttributeTest,
                         ::testing::Values(THostileCase{"fifo", MakeFifo}, THostileCase{"dev_zero", MakeZeroLink},
                                           THostileCase{"folder", MakeFolder}, THostileCase{"huge", MakeHuge}),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

// The faked tree is the user's own, or it is not taken: another user could
// lay fake adapters there, or links to devices of this user's.
TEST(PortRoot, OnlyAFolderNoOneElseMayWriteTo) {
  TTestDir oDir;
  const std::string sRoot = oDir.File("root");
  std::filesystem::create_directory(sRoot);
  TScopedEnv oRoot("PELLOX_PORT_ROOT", sRoot + "/");
  for (const unsigned nMode : {0700u, 0755u}) {
    chmod(sRoot.c_str(), nMode);
    EXPECT_EQ(VdlPortRoot(), sRoot) << std::oct << nMode;
  }
  for (const unsigned nMode : {0770u, 0707u, 0777u}) {
    chmod(sRoot.c_str(), nMode);
    EXPECT_EQ(VdlPortRoot(), "") << std::oct << nMode;
  }
  chmod(sRoot.c_str(), 0700);
  const std::string sLink = oDir.File("link");
  std::filesystem::create_directory_symlink(sRoot, sLink);
  TScopedEnv oLink("PELLOX_PORT_ROOT", sLink);
  EXPECT_EQ(VdlPortRoot(), "") << "a link may be turned elsewhere";
  if (geteuid() == 0 && chown(sRoot.c_str(), 4242, 4242) == 0) {
    TScopedEnv oOther("PELLOX_PORT_ROOT", sRoot);
    EXPECT_EQ(VdlPortRoot(), "") << "another user's folder";
  }
}

}  // namespace
