#include "vdlHandles.h"

#include <map>
#include <mutex>
#include <new>

namespace {

struct TVdlHandleTable {
  std::mutex m_oMutex;
  std::map<uintptr_t, std::shared_ptr<TVdlObject>> m_aObjects;
  uintptr_t m_nLast = 0;  // handles are never reused
};

TVdlHandleTable& Handles() {
  static TVdlHandleTable& g_oHandles = *new TVdlHandleTable;  // never destroyed: threads use it until the process ends
  return g_oHandles;
}

}  // namespace

uintptr_t VdlAddHandle(std::shared_ptr<TVdlObject> AObject) {
  TVdlHandleTable& oTable = Handles();
  std::lock_guard<std::mutex> oLock(oTable.m_oMutex);
  try {
    uintptr_t h = oTable.m_nLast + 1;
    oTable.m_aObjects.emplace(h, std::move(AObject));
    oTable.m_nLast = h;
    return h;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

std::shared_ptr<TVdlObject> VdlFindHandle(uintptr_t AHandle) {
  TVdlHandleTable& oTable = Handles();
  std::lock_guard<std::mutex> oLock(oTable.m_oMutex);
  auto it = oTable.m_aObjects.find(AHandle);
  return it == oTable.m_aObjects.end() ? nullptr : it->second;
}

// Objects are destroyed outside the table's lock: a port's destructor joins
// its reader thread.
bool VdlRemoveHandle(uintptr_t AHandle) {
  std::shared_ptr<TVdlObject> pObject;
  TVdlHandleTable& oTable = Handles();
  std::lock_guard<std::mutex> oLock(oTable.m_oMutex);
  auto it = oTable.m_aObjects.find(AHandle);
  if (it == oTable.m_aObjects.end())
    return false;
  pObject = std::move(it->second);
  oTable.m_aObjects.erase(it);
  return true;
}

void VdlRemoveAllHandles() {
  std::map<uintptr_t, std::shared_ptr<TVdlObject>> aObjects;
  TVdlHandleTable& oTable = Handles();
  std::lock_guard<std::mutex> oLock(oTable.m_oMutex);
  aObjects.swap(oTable.m_aObjects);
}
