// Receivers are called on the posting thread. Each one has its own call lock,
// so that OsUnregisterReceiver returns only after a call in progress has
// ended: a window that unregisters before it dies is never called afterwards.
// The lock is recursive, so a receiver may post, or unregister itself.

#include "osMessages.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct TOsReceiverSlot {
  TOsMsgReceiver m_oReceiver;
  std::recursive_mutex m_oCallMutex;
  bool m_fAlive = true;
};

using TOsReceiverPtr = std::shared_ptr<TOsReceiverSlot>;

class TOsReceiverTable {
public:
  uintptr_t Add(TOsMsgReceiver AReceiver) {
    auto pSlot = std::make_shared<TOsReceiverSlot>();
    pSlot->m_oReceiver = std::move(AReceiver);
    std::lock_guard<std::mutex> oLock(m_oMutex);
    uintptr_t h = ++m_nLast;
    m_aSlots.emplace(h, std::move(pSlot));
    return h;
  }
  TOsReceiverPtr Find(uintptr_t AWnd) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    auto it = m_aSlots.find(AWnd);
    return it == m_aSlots.end() ? nullptr : it->second;
  }
  TOsReceiverPtr Take(uintptr_t AWnd) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    auto it = m_aSlots.find(AWnd);
    if (it == m_aSlots.end())
      return nullptr;
    TOsReceiverPtr pSlot = std::move(it->second);
    m_aSlots.erase(it);
    return pSlot;
  }

private:
  std::mutex m_oMutex;
  std::map<uintptr_t, TOsReceiverPtr> m_aSlots;
  uintptr_t m_nLast = 0;
};

TOsReceiverTable& Receivers() {
  static TOsReceiverTable& g_oReceivers = *new TOsReceiverTable;  // never destroyed: threads use it until the process ends
  return g_oReceivers;
}

}  // namespace

uintptr_t OsRegisterReceiver(TOsMsgReceiver AReceiver) {
  return Receivers().Add(std::move(AReceiver));
}

void OsUnregisterReceiver(uintptr_t AWnd) {
  TOsReceiverPtr pSlot = Receivers().Take(AWnd);
  if (!pSlot)
    return;
  std::lock_guard<std::recursive_mutex> oLock(pSlot->m_oCallMutex);
  pSlot->m_fAlive = false;
}

bool OsPostMessage(uintptr_t AWnd, uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam) {
  TOsReceiverPtr pSlot = Receivers().Find(AWnd);
  if (!pSlot)
    return false;
  std::lock_guard<std::recursive_mutex> oLock(pSlot->m_oCallMutex);
  if (!pSlot->m_fAlive || !pSlot->m_oReceiver)
    return false;
  pSlot->m_oReceiver(AMsg, AWParam, ALParam);
  return true;
}
