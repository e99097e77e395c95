#pragma once
// The USB adapters behind the ports, as the Port menu, the title, the
// documents and pellox-cli name them: a port on a USB adapter is described
// by its strings and ids and kept under its stable /dev/serial/by-id name,
// which finds the adapter again on whatever node it has today.

#include <cstdint>
#include <string>
#include <vector>

struct TPortDesc {
  std::string m_sPort;  // the name it was asked for
  bool m_fUsb = false;  // the rest only for a USB adapter
  uint16_t m_nVendor = 0;
  uint16_t m_nProduct = 0;
  std::string m_sManufacturer, m_sProduct, m_sSerial;
  std::string m_sDevice;  // its node today: /dev/ttyUSB0
  std::string m_sById;    // its stable name, empty when too long for the library
};

// The adapter behind APort (a node or a stable name); a port that is no USB
// adapter, or one unplugged, has m_fUsb false.
TPortDesc DescribePort(const std::string& APort);
std::vector<TPortDesc> DescribePorts(const std::vector<std::string>& APorts);

// The Port menu's caption: "ttyUSB0 - FT232R USB UART (A10K3XYZ)" for a USB
// adapter (ids in place of a missing product string), else the plain name.
std::string PortCaption(const TPortDesc& APort);
// What a document keeps for a port chosen: the stable name of a USB adapter,
// else the port's own name.
std::string StablePortName(const TPortDesc& APort);
// The title's name of the port: the node a stable name leads to today, else APort.
std::string PortShortName(const std::string& APort);
// The position in APorts of the port a document names (its node, or its
// adapter's stable name), -1 when it is not present.
int FindPortIndex(const std::vector<TPortDesc>& APorts, const std::string& ADocPort);
// "0403:6001"
std::string UsbIdText(uint16_t AVendor, uint16_t AProduct);
