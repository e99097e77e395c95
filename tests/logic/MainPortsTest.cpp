// The Port menu's words for USB adapters and how a document's port is found
// in the list: plain functions over port descriptions.

#include <gtest/gtest.h>

#include "MainPorts.h"

namespace {

TPortDesc Plain(const std::string& APort) {
  TPortDesc d;
  d.m_sPort = APort;
  return d;
}

TPortDesc Usb(const std::string& APort, const char* AProduct, const char* ASerial) {
  TPortDesc d;
  d.m_sPort = APort;
  d.m_fUsb = true;
  d.m_nVendor = 0x0403;
  d.m_nProduct = 0x6001;
  d.m_sProduct = AProduct;
  d.m_sSerial = ASerial;
  d.m_sDevice = "/dev/ttyUSB0";
  d.m_sById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
  return d;
}

struct TCaptionCase {
  TPortDesc m_oPort;
  const char* m_sCaption;
};

class PortCaptionTest : public ::testing::TestWithParam<TCaptionCase> {};

TEST_P(PortCaptionTest, NamesTheAdapter) { EXPECT_EQ(PortCaption(GetParam().m_oPort), GetParam().m_sCaption); }

INSTANTIATE_TEST_SUITE_P(
    Table, PortCaptionTest,
    ::testing::Values(TCaptionCase{Usb("/dev/ttyUSB0", "FT232R USB UART", "A10K3XYZ"),
                                   "ttyUSB0 - FT232R USB UART (A10K3XYZ)"},
                      TCaptionCase{Usb("/dev/ttyUSB0", "FT232R USB UART", ""), "ttyUSB0 - FT232R USB UART"},
                      TCaptionCase{Usb("/dev/ttyUSB0", "", "A10K3XYZ"), "ttyUSB0 - 0403:6001 (A10K3XYZ)"},
                      // A link to the adapter is described by the node it leads to.
                      TCaptionCase{Usb("/tmp/rdA", "FT232R USB UART", ""), "ttyUSB0 - FT232R USB UART"},
                      TCaptionCase{Plain("/dev/ttyS0"), "/dev/ttyS0"}));

TEST(PortsOfADocument, StableNameOrNodeFindsTheItem) {
  const std::vector<TPortDesc> ports = {Plain("/dev/ttyS0"), Usb("/dev/ttyUSB0", "FT232R USB UART", "A10K3XYZ")};
  EXPECT_EQ(FindPortIndex(ports, "/dev/ttyUSB0"), 1);
  EXPECT_EQ(FindPortIndex(ports, ports[1].m_sById), 1);
  EXPECT_EQ(FindPortIndex(ports, "/dev/ttyS0"), 0);
  EXPECT_EQ(FindPortIndex(ports, "/dev/serial/by-id/usb-other-if00"), -1);
  EXPECT_EQ(StablePortName(ports[1]), ports[1].m_sById);
  EXPECT_EQ(StablePortName(ports[0]), "/dev/ttyS0");
  TPortDesc tooLong = ports[1];
  tooLong.m_sById.clear();  // too long for the library's record: the node is kept
  EXPECT_EQ(StablePortName(tooLong), "/dev/ttyUSB0");
}

}  // namespace
