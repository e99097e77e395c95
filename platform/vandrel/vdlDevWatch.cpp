// The message queue of device notifications and the removals of network
// ports, the same on every system.
#include "vdlDevWatch.h"

#include "Vandrel.h"
#include "osMessages.h"
#include "vdlLog.h"

#include <algorithm>
#include <vector>

namespace {

// Enough for the window to see that something changed; beyond it the
// oldest messages go, since any one of them marks the port list stale.
constexpr size_t VDL_MAX_QUEUED = 64;

// The live subscriptions, for the removals of network ports.
struct TVdlWatchRegistry {
  std::mutex m_oMutex;
  std::vector<TVdlDevWatch*> m_aWatches;
};

TVdlWatchRegistry& Registry() {
  static TVdlWatchRegistry g_oRegistry;
  return g_oRegistry;
}

}  // namespace

const char* VdlDeviceChangeText(uint32_t AKind) {
  return AKind == VDL_DD_ARRIVED ? "arrived" : AKind == VDL_DD_REMOVED ? "removed" : "changed";
}

void VdlNotifyPortGone(const std::string& AName) {
  VdlLog(VDL_LOG_DEVICE, "device removed " + AName);
  std::lock_guard<std::mutex> oLock(Registry().m_oMutex);
  for (TVdlDevWatch* pWatch : Registry().m_aWatches) pWatch->Post(VDL_DD_REMOVED);
}

bool TVdlDevWatch::Register() {
  try {
    std::lock_guard<std::mutex> oLock(Registry().m_oMutex);
    Registry().m_aWatches.push_back(this);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

TVdlDevWatch::~TVdlDevWatch() {
  std::lock_guard<std::mutex> oLock(Registry().m_oMutex);
  auto& a = Registry().m_aWatches;
  a.erase(std::remove(a.begin(), a.end(), this), a.end());
}

void TVdlDevWatch::Queue(uint32_t AKind) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  if (m_aQueue.size() >= VDL_MAX_QUEUED) m_aQueue.pop_front();
  m_aQueue.push_back(AKind);
}

void TVdlDevWatch::PostMessage() const {
  if (m_hWnd) OsPostMessage(m_hWnd, m_nMessage, 0, 0);
}

void TVdlDevWatch::Post(uint32_t AKind) {
  Queue(AKind);
  PostMessage();
}

// Takes one message per call. A posted window message can stand for several queued kinds, so a
// receiver calls this until it gives false.
bool TVdlDevWatch::Next(uint32_t& VKind) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  if (m_aQueue.empty()) return false;
  VKind = m_aQueue.front();
  m_aQueue.pop_front();
  return true;
}
