#pragma once
// The USB adapters behind the ports, from the port library: ids, strings,
// the node of today and the stable name under /dev/serial/by-id.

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
