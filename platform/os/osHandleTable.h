#pragma once
// Handles that stand for objects shared between threads: numbers from a
// table rather than pointers or descriptors, so that a call with a closed
// handle fails cleanly instead of reaching a freed or reused object. Handles
// are never reused; an object lives while its handle is open or a caller
// still holds it. Removal hands the object back, so that it is destroyed
// outside the table's lock (a destructor may join a thread).

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

template <class T>
class TOsHandleTable {
public:
  using TPtr = std::shared_ptr<T>;

  // A new non-zero handle for AObject; 0 when out of memory.
  uintptr_t Add(TPtr AObject) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    try {
      const uintptr_t h = m_nLast + 1;
      m_aObjects.emplace(h, std::move(AObject));
      m_nLast = h;
      return h;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }

  // Null with errno EBADF when the handle is not open.
  TPtr Find(uintptr_t AHandle) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    auto it = m_aObjects.find(AHandle);
    if (it != m_aObjects.end()) return it->second;
    errno = EBADF;
    return nullptr;
  }

  // The objects of ACount handles, in their order, held while the caller
  // works with them; false with errno EBADF when one is not open, ENOMEM when
  // memory ran out.
  bool FindAll(const uintptr_t* AHandles, uint32_t ACount, std::vector<TPtr>& VObjects) {
    VObjects.clear();
    try {
      VObjects.reserve(ACount);
      for (uint32_t i = 0; i < ACount; ++i) {
        TPtr pObject = Find(AHandles[i]);
        if (!pObject) return false;
        VObjects.push_back(std::move(pObject));
      }
      return true;
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return false;
    }
  }

  // Closes the handle; null when it was not open.
  TPtr Take(uintptr_t AHandle) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    auto it = m_aObjects.find(AHandle);
    if (it == m_aObjects.end()) return nullptr;
    TPtr pObject = std::move(it->second);
    m_aObjects.erase(it);
    return pObject;
  }

  // Closes every handle; the objects go with the returned map.
  std::map<uintptr_t, TPtr> TakeAll() {
    std::map<uintptr_t, TPtr> aObjects;
    std::lock_guard<std::mutex> oLock(m_oMutex);
    aObjects.swap(m_aObjects);
    return aObjects;
  }

  // Tables live until the process ends: threads may use them during exit.
  static TOsHandleTable& Leaked() {
    static TOsHandleTable& s_oTable = *new TOsHandleTable;
    return s_oTable;
  }

private:
  std::mutex m_oMutex;
  std::map<uintptr_t, TPtr> m_aObjects;
  uintptr_t m_nLast = 0;
};
