#pragma once
// An addition of this port library to the maker's interface: what the USB
// adapter behind a port tells of itself, and its stable name.
//
// On Windows the description comes from SetupAPI (the USB device above the
// COM port: its ids from its instance id, the serial number its last part,
// the maker and the product string it reports); the COM name is its stable
// name, as Windows keeps it for the adapter, and m_sById stays empty.
//
// On Linux the description comes from sysfs (the USB device above the tty: its vendor
// and product ids and its manufacturer, product and serial strings). The
// stable name is udev's link in /dev/serial/by-id/ that leads to the port's
// node; where udev made none, the name udev gives such a link
// (usb-MANUFACTURER_PRODUCT_SERIAL-ifNN[-portN]). VDL_Port_Open takes a
// stable name also when its link is missing: it opens the node of the adapter
// that has that name today.
//
// PELLOX_PORT_ROOT, when set, is a folder that stands for "/" wherever the
// library looks for serial devices (sys/class/tty, dev, dev/serial/by-id):
// tests fake adapters with it. The port list then names nodes under it. It
// counts only for a folder of the user's own (or root's) that no one else may
// write to; attributes are read from regular files only, a page at most.
//
// Blocking: reads sysfs and /dev only. Threads: any.

#include "Vandrel.h"

#pragma pack(push, 1)
struct TVdlUsbPortInfo {
  uint16_t m_nVendor;
  uint16_t m_nProduct;
  char16_t m_sManufacturer[128];  // the adapter's strings, empty when it has none
  char16_t m_sProduct[128];
  char16_t m_sSerial[128];
  char16_t m_sDevice[64];  // the node it has today: /dev/ttyUSB0
  char16_t m_sById[256];   // its stable name: /dev/serial/by-id/...
};
#pragma pack(pop)

extern "C" {

// AName: a port's node, or a stable name. 0 with the record filled when a USB
// adapter is behind it; 1 with the record zeroed when not (a serial port on
// the board, a pty, an unplugged adapter); VDL_E_INVALID_ARG without a name
// or record.
int32_t VDL_GetPortUsbInfo(const char16_t* AName, TVdlUsbPortInfo* VInfo);

}  // extern "C"
