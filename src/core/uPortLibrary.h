#pragma once
// The port library for the program and pellox-cli: its start and debug log,
// the readers' adapters, the list of present ports and the watch on devices
// that come and go. Nothing above the core sees the library itself.

#include <cstdint>
#include <string>
#include <vector>

// Case-insensitive, character by character: COM1, COM10, COM2.
void SortPortNames(std::vector<std::string>& VPorts);

// Every present serial port from the port library, sorted; raises the
// library's error as an Exception.
std::vector<std::string> ReadPortList();
// rfc2217://HOST:PORT or socket://HOST:PORT: a host name, an IPv4 address or
// a bracketed IPv6 address, and a port from 1 to 65535.
bool IsNetworkPortName(const std::string& AName);
// The same with the network ports of the settings, each once, sorted alike.
std::vector<std::string> ReadPortList(const std::vector<std::string>& ANetworkPorts);

// The port library for one run of the program: started (VDL_Initialize with
// null and 2), its version checked (1.0x12), the log off, then the debug log
// into ALogFile unless it is empty; finalised when it goes, which must be
// after the reader sessions and subscriptions that used it. Raises Exception
// with the text "Initialize Vandrel.dll error %d." when it does not start; a
// log that cannot start leaves the library running without one.
class TPortLibrary {
public:
  explicit TPortLibrary(const std::string& ALogFile = std::string());
  ~TPortLibrary();
  TPortLibrary(const TPortLibrary&) = delete;
  TPortLibrary& operator=(const TPortLibrary&) = delete;
  // Why the debug log could not start; empty when it runs or none was asked for.
  const std::string& LogError() const { return m_sLogError; }

private:
  std::string m_sLogError;
};
// Tells the port library the USB adapters of the readers, which its port
// list then shows first.
void RegisterReaderAdapters();
// Whether APort may well hold a reader: one of those adapters, or a port
// that the user named (PELLOX_EXTRA_PORTS). Any thread.
bool MayHoldReader(const std::string& APort);
// Closes every port the library holds, from any thread, for a program that
// ends at once (a signal): their locks go with them.
void ReleaseAllPorts();
// The port library's notifications of serial devices for one receiver
// (osMessages.h), which gets AMessage when devices come or go. Without a
// subscription (it could not be made) it reports nothing. It must go before
// the port library.
class TDeviceWatch {
public:
  // What the notifications since the last Take said.
  struct TChanges {
    bool m_fChanged = false;  // a device came, went or changed
    bool m_fCame = false;     // one came or changed: a search may find a reader now
    bool m_fWent = false;     // one went: the connection's port may be gone
  };

  TDeviceWatch(uintptr_t AReceiver, uint32_t AMessage);
  ~TDeviceWatch();
  TDeviceWatch(const TDeviceWatch&) = delete;
  TDeviceWatch& operator=(const TDeviceWatch&) = delete;

  TChanges Take();

private:
  uintptr_t m_hNotify = 0;
};
// Starts the port library's debug log into APath, or stops it for an empty
// path. Empty, or the library's text of why the log could not start.
std::string SetPortLibraryLog(const std::string& APath);
// The debug log's file beside the settings file ("Pellox.log").
std::string DebugLogPath(const std::string& ASettingsFile);
// The same, with its folder made (for the user alone) when it is missing, so
// that the log starts at once.
std::string PrepareDebugLog(const std::string& ASettingsFile);
