#pragma once
// The serial ports that SetupAPI knows (the Ports class), with the USB
// adapter behind each: its vendor and product ids, its strings.

#include "Vandrel.h"

#include <string>
#include <vector>

struct TVdlComDevice {
  std::string m_sPort;  // "COM3"
  bool m_fUsb = false;
  TVdlUsbId m_oId{};
  std::string m_sManufacturer, m_sProduct, m_sSerial;
};

// The present ports; empty where SetupAPI lists none (Wine's mapped ports).
std::vector<TVdlComDevice> VdlComDevices();
// "COM3" of "\\.\COM3" or "com3", for comparing port names.
std::string VdlComName(const std::string& AName);
