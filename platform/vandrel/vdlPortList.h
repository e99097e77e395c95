#pragma once
// The list of present ports: the system's serial devices (real hardware
// only), with the USB adapters of the registered vendor/product table first,
// then the entries of PELLOX_EXTRA_PORTS that exist, then the other devices.
// A cap on the count therefore drops ordinary devices before named ones.

#include "Vandrel.h"
#include "vdlHandles.h"

#include <string>
#include <vector>

// VDL_RegSerialDevice's table; the list uses it from then on.
void VdlSetUsbIds(std::vector<TVdlUsbId> AIds);
std::vector<TVdlUsbId> VdlUsbIds();
bool VdlInUsbTable(const TVdlUsbId& AId, const std::vector<TVdlUsbId>& ATable);

struct TVdlSystemPort {
  std::string m_sPath;      // the device node, /dev/ttyUSB0
  bool m_fMatched = false;  // a USB adapter of the table
};

// What this system lists: its serial ports in their order, the adapters of
// the registered table marked (the system's twin).
std::vector<TVdlSystemPort> VdlListSystemPorts();
// Whether an extra port's name stands for something present now.
bool VdlPortExists(const std::string& APath);
// What opening the port named AName opens (a stable name's node on Linux).
std::string VdlOpenPathOf(const std::string& AName);
// What parts PELLOX_EXTRA_PORTS: ':' as in PATH on Linux, ';' on Windows,
// whose paths hold a drive's colon.
extern const char VDL_EXTRA_PORTS_SEPARATOR;

// Linux: the ttys of ASysClassTty (/sys/class/tty) that have a device behind them
// and a node in ADevDir; serial-core ports whose type is 0 (no UART found)
// are left out. In natural name order (ttyS2 before ttyS10).
std::vector<TVdlSystemPort> VdlScanSystemPorts(const std::string& ASysClassTty, const std::string& ADevDir,
                                               const std::vector<TVdlUsbId>& AUsbIds);
// The paths and network ports of AValue (PELLOX_EXTRA_PORTS),
// empty ones left out.
std::vector<std::string> VdlSplitExtraPorts(const char* AValue);
// VdlSplitExtraPorts of PELLOX_EXTRA_PORTS.
std::vector<std::string> VdlExtraPorts();
// The list in its order, existing extras and network ports only, each path once, at most AMax;
// paths longer than the name field of the port information are left out.
std::vector<std::string> VdlJoinPortList(const std::vector<TVdlSystemPort>& ASystem,
                                         const std::vector<std::string>& AExtras, size_t AMax);
bool VdlNaturalLess(const std::string& A, const std::string& B);

class TVdlPortList : public TVdlObject {
public:
  explicit TVdlPortList(std::vector<std::string> ANames) : m_aNames(std::move(ANames)) {}
  const std::vector<std::string>& Names() const { return m_aNames; }

private:
  std::vector<std::string> m_aNames;
};
