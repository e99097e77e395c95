// Receivers are called on the posting thread. Each one has its own call lock,
// so that OsUnregisterReceiver returns only after a call in progress has
// ended: a window that unregisters before it dies is never called afterwards.
// The lock is recursive, so a receiver may post, or unregister itself.

#include "osMessages.h"

#include <memory>
#include <mutex>

#include "osHandleTable.h"

namespace {

struct TOsReceiverSlot {
  TOsMsgReceiver m_oReceiver;
  std::recursive_mutex m_oCallMutex;
  bool m_fAlive = true;
};

using TOsReceiverPtr = std::shared_ptr<TOsReceiverSlot>;

TOsHandleTable<TOsReceiverSlot>& Receivers() { return TOsHandleTable<TOsReceiverSlot>::Leaked(); }

}  // namespace

uintptr_t OsRegisterReceiver(TOsMsgReceiver AReceiver) {
  auto pSlot = std::make_shared<TOsReceiverSlot>();
  pSlot->m_oReceiver = std::move(AReceiver);
  return Receivers().Add(std::move(pSlot));
}

void OsUnregisterReceiver(uintptr_t AWnd) {
  TOsReceiverPtr pSlot = Receivers().Take(AWnd);
  if (!pSlot) return;
  std::lock_guard<std::recursive_mutex> oLock(pSlot->m_oCallMutex);
  pSlot->m_fAlive = false;
}

bool OsPostMessage(uintptr_t AWnd, uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam) {
  TOsReceiverPtr pSlot = Receivers().Find(AWnd);
  if (!pSlot) return false;
  std::lock_guard<std::recursive_mutex> oLock(pSlot->m_oCallMutex);
  if (!pSlot->m_fAlive || !pSlot->m_oReceiver) return false;
  pSlot->m_oReceiver(AMsg, AWParam, ALParam);
  return true;
}
