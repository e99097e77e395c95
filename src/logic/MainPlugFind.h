#pragma once
// Plug and find without widgets: what the window makes of the device changes
// that the port library reports. Each change marks the port list stale and
// starts a quiet time; once a burst of changes has been quiet for
// DEV_SETTLE_MS the window acts on it (TPlugFind). The open connection's own
// device going is told at once (ConnectionDeviceGone).

#include <functional>
#include <optional>
#include <string>

// A new adapter shows up as several changes (the node, then its permissions);
// a hub of them as a burst. This much quiet ends the burst.
inline constexpr int DEV_SETTLE_MS = 500;

// What the window does once a burst has settled.
enum TSettleStep : int {
  ss_None,    // nothing
  ss_Wait,    // a dialog, a menu or a reader operation is in the way: another quiet time
  ss_Search,  // the search of every port, for the reader that came
};

// The window when a burst settles.
struct TPlugScene {
  bool m_fBusy = false;  // a dialog or a menu is open, or a reader operation runs
  bool m_fDocOpened = false;
  std::string m_sDocPort;  // the document's port: empty, DOC_PORT_AUTO or a port
  bool m_fConnected = false;
};

class TPlugFind {
public:
  // A change of the devices; ACame: one came or changed, so that a search may
  // find a reader now.
  void Changed(bool ACame);
  // The burst has been quiet. A device that came during it starts the search
  // once, while the document's port is automatic and no reader is connected;
  // a fixed port or none is never searched by itself. While the window is
  // busy the device that came still counts at the next quiet time.
  TSettleStep Settled(const TPlugScene& AScene);

private:
  bool m_fCame = false;  // a device came during the burst
};

// Whether the open connection's device went with a change. A failed line says
// so of any port; a removal, of a port that the list showed (AListed) and
// that the list read again no longer holds. AListedAgain reads it again, only
// then: whether it still holds the port, none when no list can be read now
// (the line decides later).
bool ConnectionDeviceGone(bool ALineFailed, bool ARemoval, bool AListed,
                          const std::function<std::optional<bool>()>& AListedAgain);

// The port that the next reader command tries once the connection's device
// went: none while the document's port is automatic, so that the next search
// finds the reader wherever it comes back; else the document's port again.
std::string PortAfterDeviceGone(const std::string& ADocPort, const std::string& APort);
