// The port list: system serial devices from a sysfs tree, the extra ports,
// their order and the interface records.

#include "FakeSys.h"
#include "Vandrel.h"
#include "VdlTestPty.h"
#include "vdlPortList.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The ids handed to the scan as the ones to mark. The fake tree below holds one device for each
// pair and one, 1a86:7523, that matches none of them.
const std::vector<TVdlUsbId> g_aMakerIds{{0x0403, 0x6001}, {0x0403, 0x6015}, {0x0403, 0x6010}};

// Splits one scan result by its matched flag and keeps the scan's order, so the comparisons below
// check the order too. A path without a slash is kept whole: find_last_of gives npos, and npos + 1
// wraps to 0.
std::vector<std::string> Paths(const std::vector<TVdlSystemPort>& APorts, bool AMatched) {
  std::vector<std::string> a;
  for (const auto& o : APorts)
    if (o.m_fMatched == AMatched) a.push_back(o.m_sPath.substr(o.m_sPath.find_last_of('/') + 1));
  return a;
}

}  // namespace

TEST(PortScan, RealDevicesOnlyWithTheMakersAdaptersMarked) {
  TTestDir oDir;
  TFakeSys oSys(oDir.Path());
  oSys.AddTty("ttyS0", "pnp0/00:01", "4");
  oSys.AddTty("ttyS1", "platform/serial8250", "0");  // phantom: no UART behind the slot
  oSys.AddTty("ttyS2", "platform/serial8250", "4");
  // Added before ttyS3 and expected after ttyS2: plain string order would put ttyS10 first.
  oSys.AddTty("ttyS10", "platform/serial8250", "4");
  oSys.AddTty("ttyS3", "platform/serial8250", "4", false);  // no device node
  oSys.AddTty("tty0", "");
  oSys.AddTty("ptmx", "");
  oSys.AddTty("console", "");
  // The ids sit on the USB device, while the tty hangs below it at differing depths: two levels
  // for ttyUSB0 (1-1:1.0/ttyUSB0), one for ttyACM0 (1-3:1.0). The scan has to find them from both.
  oSys.AddUsbDevice("pci0/usb1/1-1", "0403", "6001");
  oSys.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  oSys.AddUsbDevice("pci0/usb1/1-2", "1a86", "7523");  // another maker's adapter
  oSys.AddTty("ttyUSB1", "pci0/usb1/1-2/1-2:1.0/ttyUSB1");
  oSys.AddUsbDevice("pci0/usb1/1-3", "0403", "6015");
  oSys.AddTty("ttyACM0", "pci0/usb1/1-3/1-3:1.0");
  oSys.AddUsbDevice("pci0/usb1/1-4", "0403", "6010");
  // On interface 1.1 instead of 1.0, since the match is by device and not by interface.
  oSys.AddTty("ttyUSB2", "pci0/usb1/1-4/1-4:1.1/ttyUSB2");

  auto aPorts = VdlScanSystemPorts(oSys.ClassTty(), oSys.Dev(), g_aMakerIds);
  // Comparing whole lists also proves that the phantom, the slot without a node and the virtual
  // ttys are in neither.
  EXPECT_EQ(Paths(aPorts, true), (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB2"}));
  EXPECT_EQ(Paths(aPorts, false), (std::vector<std::string>{"ttyS0", "ttyS2", "ttyS10", "ttyUSB1"}));
  ASSERT_FALSE(aPorts.empty());
  // Searching backwards from position 0 can match at the start alone, so a result of 0 means that
  // the path begins with the device folder.
  EXPECT_EQ(aPorts[0].m_sPath.rfind(oSys.Dev() + "/", 0), 0u) << "names are the device paths";

  // Before the table is registered no adapter is the maker's; all are still listed.
  auto aPlain = VdlScanSystemPorts(oSys.ClassTty(), oSys.Dev(), {});
  EXPECT_TRUE(Paths(aPlain, true).empty());
  // The 3 marked and 4 unmarked ports from above, now all unmarked.
  EXPECT_EQ(Paths(aPlain, false).size(), 7u);
}

TEST(PortScan, ThisSystemsListHoldsNoPhantomOrVirtualTty) {
  for (const auto& oPort : VdlScanSystemPorts("/sys/class/tty", "/dev", g_aMakerIds)) {
    // Drops the five characters of "/dev/". On a machine without serial ports the loop has no
    // rounds and the test passes.
    const std::string sName = oPort.m_sPath.substr(5);
    EXPECT_TRUE(fs::exists("/sys/class/tty/" + sName + "/device")) << sName;
    std::ifstream oType("/sys/class/tty/" + sName + "/type");
    int nType = -1;
    // A device without a readable type file is not judged; a type that can be read must not be 0.
    if (oType >> nType) {
      EXPECT_NE(nType, 0) << sName;
    }
  }
}

TEST(PortList, SplitsExtraPorts) {
  // Null is what getenv returns for an unset variable; it counts as no extra ports.
  EXPECT_EQ(VdlSplitExtraPorts(nullptr), std::vector<std::string>{});
  EXPECT_EQ(VdlSplitExtraPorts(""), std::vector<std::string>{});
  EXPECT_EQ(VdlSplitExtraPorts("/tmp/a"), std::vector<std::string>{"/tmp/a"});
  // Leading, doubled and trailing colons make empty pieces, and these are dropped.
  EXPECT_EQ(VdlSplitExtraPorts("::/tmp/a::/dev/pts/3:"), (std::vector<std::string>{"/tmp/a", "/dev/pts/3"}));
}

TEST(PortList, OrderCapDuplicatesAndNamesTooLong) {
  TTestDir oDir;
  const std::string sSim = oDir.Path() + "/sim";
  // The file is created below, so its length is the one reason for its absence from the joined
  // list.
  const std::string sLong = oDir.Path() + "/" + std::string(70, 'x');
  const std::string sWide = "/" + std::string(40, 'w');  // past the short name field, within the long one
  // Extra ports have to exist to be listed, but an empty plain file is enough.
  std::ofstream(sSim) << "";
  std::ofstream(sLong) << "";
  std::vector<TVdlSystemPort> aSystem{
      {"/dev/ttyS0", false}, {"/dev/ttyUSB0", true}, {"/dev/ttyUSB1", false}, {sWide, false}};
  std::vector<std::string> aExtras{sSim, oDir.Path() + "/absent", sLong, sSim, "/dev/ttyS0"};

  // Marked system ports come first, then the extras, then the remaining system ports in their
  // given order. sSim is given twice and listed once. Whether this machine has a /dev/ttyS0 makes
  // no difference: as the last extra or as the first unmarked port it lands in the same place.
  EXPECT_EQ(VdlJoinPortList(aSystem, aExtras, 16),
            (std::vector<std::string>{"/dev/ttyUSB0", sSim, "/dev/ttyS0", "/dev/ttyUSB1", sWide}));
  // The cap cuts the list after it has been ordered, so the marked port and the first extra are
  // what remains.
  EXPECT_EQ(VdlJoinPortList(aSystem, aExtras, 2), (std::vector<std::string>{"/dev/ttyUSB0", sSim}));
  EXPECT_TRUE(VdlJoinPortList(aSystem, aExtras, 0).empty());
}

TEST(PortList, NaturalOrder) {
  // Runs of digits compare as numbers: S2 comes before S10. In S010x the number equals that of
  // S10, so the rest of the name places it after S10, and the larger number places S11 after both.
  const std::vector<std::string> aSorted{"/dev/ttyACM0", "/dev/ttyS2",   "/dev/ttyS10",   "/dev/ttyS010x",
                                         "/dev/ttyS11",  "/dev/ttyUSB0", "/dev/ttyUSB1a", "/dev/ttyUSB9"};
  // Tries each pair in both directions and each name against itself, which must give false, as
  // std::sort requires of its comparison.
  for (size_t i = 0; i < aSorted.size(); ++i)
    for (size_t j = 0; j < aSorted.size(); ++j)
      EXPECT_EQ(VdlNaturalLess(aSorted[i], aSorted[j]), i < j) << aSorted[i] << " < " << aSorted[j];
}

TEST(PortList, InterfaceListsTheExtraPortsThatExist) {
  TTestPty oPty;
  TTestDir oDir;
  ASSERT_TRUE(oPty.Ok());
  const std::string sLink = oDir.Path() + "/reader";
  ASSERT_EQ(symlink(oPty.SlavePath().c_str(), sLink.c_str()), 0);
  const std::string sDangling = oDir.Path() + "/gone";
  ASSERT_EQ(symlink((oDir.Path() + "/nothing").c_str(), sDangling.c_str()), 0);
  const std::string sWide = oDir.Path() + "/a-virtual-reader-with-a-long-name";
  ASSERT_EQ(symlink(oPty.SlavePath().c_str(), sWide.c_str()), 0);
  const std::string sValue = sDangling + ":" + sLink + ":" + oDir.Path() + "/absent:" + oPty.SlavePath() + ":" + sWide;
  // Has to be set before the list is made, because the list takes its extra ports from this
  // variable.
  ASSERT_EQ(setenv("PELLOX_EXTRA_PORTS", sValue.c_str(), 1), 0);

  uintptr_t hList = 0;
  uint32_t nCount = 0;
  ASSERT_EQ(VDL_GetPortInfoList(&hList, &nCount, 1, 16), 0);
  ASSERT_NE(hList, 0u);
  std::vector<std::string> aNames;
  for (uint32_t i = 0; i < nCount; ++i) {
    TVdlPortInfo oInfo;
    // Filled with a non-zero pattern, so the checks for empty fields pass only if the call itself
    // clears them.
    std::memset(&oInfo, 0xAB, sizeof oInfo);
    ASSERT_EQ(VDL_GetPortInfo(hList, i, &oInfo), 0);
    if (oInfo.m_nKind == VDL_PORT_KIND_NAMED) {
      EXPECT_EQ(oInfo.m_sName[0], 0) << "a long name is only in the long field";
      // Narrows each char16_t to a char, which is right for the ASCII paths used here.
      aNames.push_back(
          std::string(oInfo.m_sFriendly, oInfo.m_sFriendly + std::char_traits<char16_t>::length(oInfo.m_sFriendly)));
      continue;
    }
    EXPECT_EQ(oInfo.m_nKind, 1u);
    EXPECT_EQ(oInfo.m_sFriendly[0], 0) << "the record is zero-filled";
    aNames.push_back(std::string(oInfo.m_sName, oInfo.m_sName + std::char_traits<char16_t>::length(oInfo.m_sName)));
  }
  TVdlPortInfo oInfo{};
  // Valid indexes run from 0 to nCount - 1, so nCount is the first one refused.
  EXPECT_EQ(VDL_GetPortInfo(hList, nCount, &oInfo), VDL_E_INVALID_ARG);
  EXPECT_EQ(VDL_CloseHandle(hList), 0);
  unsetenv("PELLOX_EXTRA_PORTS");

  auto itLink = std::find(aNames.begin(), aNames.end(), sLink);
  auto itSlave = std::find(aNames.begin(), aNames.end(), oPty.SlavePath());
  ASSERT_NE(itLink, aNames.end());
  ASSERT_NE(itSlave, aNames.end());
  // sLink, sWide and the slave path lead to the same terminal, yet all are listed: duplicates are
  // judged by name, not by device.
  EXPECT_NE(std::find(aNames.begin(), aNames.end(), sWide), aNames.end()) << "a long path is listed as kind 2";
  EXPECT_LT(itLink, itSlave) << "extras keep their order";
  EXPECT_EQ(std::find(aNames.begin(), aNames.end(), sDangling), aNames.end());
  EXPECT_EQ(std::find(aNames.begin(), aNames.end(), oDir.Path() + "/absent"), aNames.end());
  EXPECT_EQ(VDL_GetPortInfoList(&hList, &nCount, 2, 16), VDL_E_INVALID_ARG);
}

TEST(PortList, RegisteredTableIsCopied) {
  // The pair of zeros ends the table and is not part of it, hence the three entries expected
  // below.
  TVdlUsbId aIds[] = {{0x0403, 0x6001}, {0x0403, 0x6015}, {0x0403, 0x6010}, {0, 0}};
  TVdlDeviceRec oRec{};
  oRec.m_pUsbIds = aIds;
  oRec.m_nType = 5;
  oRec.m_nBaudRate = 9600;
  oRec.m_nFrame = 13;
  ASSERT_EQ(VDL_RegSerialDevice(&oRec), 0);
  // Changed after registration: the first entry must still read 0x6001 afterwards, which it could
  // not if the library had kept the pointer.
  aIds[0].m_nProduct = 0x1234;  // the caller's table may go away
  auto aGot = VdlUsbIds();
  ASSERT_EQ(aGot.size(), 3u);
  EXPECT_EQ(aGot[0].m_nProduct, 0x6001);
  EXPECT_EQ(aGot[2].m_nProduct, 0x6010);
  EXPECT_EQ(VDL_RegSerialDevice(nullptr), VDL_E_INVALID_ARG);
}
