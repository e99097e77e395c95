#pragma once
// The USB adapters behind serial ports: their description from sysfs and
// their stable names in /dev/serial/by-id (VandrelUsb.h).

#include "Vandrel.h"

#include <optional>
#include <string>
#include <vector>

// PELLOX_PORT_ROOT, or empty: the folder that stands for "/". Empty too
// when the folder is not this user's or root's, or others may write to it.
std::string VdlPortRoot();
// The first line of a sysfs attribute into VLine (without its line end and
// trailing blanks, cut at a zero byte): only from a regular file, read
// without waiting and no more than a page of it, so that a FIFO, a device or
// a huge file in a faked tree cannot hold or fill the caller. False when it
// is no regular file or cannot be read.
bool VdlReadAttribute(const std::string& APath, std::string& VLine);

struct TVdlUsbAdapter {
  TVdlUsbId m_oId{};
  std::string m_sManufacturer, m_sProduct, m_sSerial;
  std::string m_sInterface;  // bInterfaceNumber as sysfs writes it ("00")
  std::string m_sPort;       // port_number of a usb-serial port, else empty
};
// The USB adapter behind a tty of sysfs (ATtyDir: .../class/tty/ttyUSB0).
std::optional<TVdlUsbAdapter> VdlReadUsbAdapter(const std::string& ATtyDir);
// The name udev gives the adapter's link in /dev/serial/by-id.
std::string VdlByIdName(const TVdlUsbAdapter& AAdapter);

struct TVdlUsbPort {
  std::string m_sNode;  // ARoot/dev/ttyUSB0
  std::string m_sById;  // ARoot/dev/serial/by-id/..., udev's link or the name it would have
  TVdlUsbAdapter m_oAdapter;
};
// Every tty of ARoot's sysfs that has a USB adapter behind it and a node.
std::vector<TVdlUsbPort> VdlScanUsbPorts(const std::string& ARoot);
// The port whose node or stable name AName is (a link to the node counts).
std::optional<TVdlUsbPort> VdlFindUsbPort(const std::string& ARoot, const std::string& AName);
// What opening AName opens: the node of a stable name whose link is
// missing, else AName itself.
std::string VdlPortOpenPath(const std::string& ARoot, const std::string& AName);
