#pragma once
// Device notifications: each change of a serial device (or of an extra
// port's name) queues a message; after each batch of changes the receiver
// gets the window message. The system's twin watches (inotify on Linux,
// WM_DEVICECHANGE on Windows); the queue, the message and the removals of
// network ports are the same everywhere.

#include "vdlHandles.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// A network port's connection ended (AName): every subscription gets a
// removal, as for an unplugged adapter.
void VdlNotifyPortGone(const std::string& AName);

class TVdlDevWatch : public TVdlObject {
public:
  ~TVdlDevWatch() override;
  // The oldest queued message (VDL_DD_ARRIVED...); false when there is none.
  bool Next(uint32_t& VKind);
  // Queues AKind and posts the message.
  void Post(uint32_t AKind);

  TVdlDevWatch(const TVdlDevWatch&) = delete;
  TVdlDevWatch& operator=(const TVdlDevWatch&) = delete;

protected:
  TVdlDevWatch(uintptr_t AWnd, uint32_t AMessage) : m_hWnd(AWnd), m_nMessage(AMessage) {}
  // Network removals reach this watch from now on; false when out of memory.
  bool Register();
  void Queue(uint32_t AKind);
  // The window message once, for what was queued.
  void PostMessage() const;

private:
  const uintptr_t m_hWnd;
  const uint32_t m_nMessage;
  std::mutex m_oMutex;  // guards the queue
  std::deque<uint32_t> m_aQueue;
};

// Watches this system's serial devices and the entries of PELLOX_EXTRA_PORTS
// (the system's twin); a failure code with its text recorded.
int32_t VdlStartDevWatch(uintptr_t AWnd, uint32_t AMessage, std::shared_ptr<TVdlDevWatch>& VWatch);

const char* VdlDeviceChangeText(uint32_t AKind);
