// Manual-reset Win32 events. Handles are numbers from a table, as on Linux,
// so that a set from another thread after a close fails cleanly instead of
// reaching a closed (or reused) kernel handle.
//
// WaitForMultipleObjects takes at most 64 handles. A wait on more gives each
// further group to a helper thread, which sets an event of the wait when one
// of its group is set; the waiting thread then looks for the lowest set index,
// which is the answer on Windows too. Every thread sleeps in the system's
// wait: nothing spins.

#include "osEvents.h"

#include "osHandleTable.h"
#include "osWin32.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

using TOsEventPtr = std::shared_ptr<TOsHandle>;

TOsHandleTable<TOsHandle>& Events() { return TOsHandleTable<TOsHandle>::Leaked(); }

// The first group waits in the calling thread beside the helpers' event.
constexpr size_t kGroup = MAXIMUM_WAIT_OBJECTS - 1;

// The lowest index whose event is set; -1 when none is, -2 on a failed handle.
long LowestSet(const std::vector<HANDLE>& AHandles) {
  for (size_t i = 0; i < AHandles.size(); ++i) {
    const DWORD r = ::WaitForSingleObject(AHandles[i], 0);
    if (r == WAIT_OBJECT_0) return static_cast<long>(i);
    if (r == WAIT_FAILED) return -2;
  }
  return -1;
}

// Waits on more than one group: helpers wait on the groups after the first
// and set AFound; the calling thread waits on the first group and AFound.
DWORD WaitOnGroups(const std::vector<HANDLE>& AHandles, DWORD ATimeoutMs) {
  TOsHandle found(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  TOsHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!found || !stop) return WAIT_FAILED;
  std::vector<std::thread> helpers;
  try {
    for (size_t from = kGroup; from < AHandles.size(); from += kGroup - 1) {
      std::vector<HANDLE> group{stop.Get()};
      group.insert(group.end(), AHandles.begin() + from,
                   AHandles.begin() + std::min(AHandles.size(), from + kGroup - 1));
      helpers.emplace_back([group = std::move(group), hFound = found.Get()] {
        const DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(group.size()), group.data(), FALSE, INFINITE);
        if (r != WAIT_OBJECT_0) ::SetEvent(hFound);  // one of the group, or a failure to look at
      });
    }
  } catch (const std::exception&) {
    ::SetEvent(stop.Get());
    for (std::thread& t : helpers) t.join();
    return WAIT_FAILED;
  }
  std::vector<HANDLE> first(AHandles.begin(), AHandles.begin() + kGroup);
  first.push_back(found.Get());
  const DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(first.size()), first.data(), FALSE, ATimeoutMs);
  ::SetEvent(stop.Get());
  for (std::thread& t : helpers) t.join();
  return r == WAIT_TIMEOUT || r == WAIT_FAILED ? r : WAIT_OBJECT_0;
}

}  // namespace

uintptr_t OsCreateEvent() {
  TOsHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) {
    OsFailWithLastError();
    return 0;
  }
  try {
    const uintptr_t h = Events().Add(std::make_shared<TOsHandle>(std::move(event)));
    if (h == 0) throw std::bad_alloc();
    return h;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  }
}

bool OsSetEvent(uintptr_t AEvent) {
  TOsEventPtr pEvent = Events().Find(AEvent);
  if (!pEvent) return false;
  return ::SetEvent(pEvent->Get()) || OsFailWithLastError();
}

bool OsResetEvent(uintptr_t AEvent) {
  TOsEventPtr pEvent = Events().Find(AEvent);
  if (!pEvent) return false;
  return ::ResetEvent(pEvent->Get()) || OsFailWithLastError();
}

void OsCloseEvent(uintptr_t AEvent) {
  Events().Take(AEvent);  // the handle closes when the last waiter lets go of it
}

uint32_t OsWaitForEvent(uintptr_t AEvent, uint32_t ATimeoutMs) { return OsWaitForEvents(1, &AEvent, ATimeoutMs); }

uint32_t OsWaitForEvents(uint32_t ACount, const uintptr_t* AEvents, uint32_t ATimeoutMs) {
  if (ACount == 0 || !AEvents) {
    errno = EINVAL;
    return OS_WAIT_FAILED;
  }
  std::vector<TOsEventPtr> aEvents;
  if (!Events().FindAll(AEvents, ACount, aEvents)) return OS_WAIT_FAILED;
  std::vector<HANDLE> aHandles;
  try {
    aHandles.reserve(ACount);
    for (const TOsEventPtr& pEvent : aEvents) aHandles.push_back(pEvent->Get());
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return OS_WAIT_FAILED;
  }
  if (aHandles.size() <= MAXIMUM_WAIT_OBJECTS) {
    const DWORD r = ::WaitForMultipleObjects(ACount, aHandles.data(), FALSE, ATimeoutMs);
    if (r < WAIT_OBJECT_0 + ACount) return OS_WAIT_OBJECT_0 + (r - WAIT_OBJECT_0);
    if (r == WAIT_TIMEOUT) return OS_WAIT_TIMEOUT;
    OsFailWithLastError();
    return OS_WAIT_FAILED;
  }
  const uint32_t nStart = OsGetTickCount();
  for (;;) {
    const uint32_t nWaited = OsGetTickCount() - nStart;
    const DWORD nLeft = ATimeoutMs == OS_INFINITE ? INFINITE : ATimeoutMs - std::min(nWaited, ATimeoutMs);
    // The helpers may not have looked yet when the time is up: a last look at all.
    const DWORD r = nLeft == 0 ? WAIT_TIMEOUT : WaitOnGroups(aHandles, nLeft);
    const long nIndex = r == WAIT_FAILED ? -2 : LowestSet(aHandles);
    if (nIndex == -1 && r == WAIT_TIMEOUT) return OS_WAIT_TIMEOUT;
    if (nIndex >= 0) return OS_WAIT_OBJECT_0 + static_cast<uint32_t>(nIndex);
    if (nIndex == -2) {
      errno = EBADF;
      return OS_WAIT_FAILED;
    }
    // Reset again before it was seen: wait on for the time left.
  }
}

uint32_t OsGetTickCount() { return ::GetTickCount(); }
