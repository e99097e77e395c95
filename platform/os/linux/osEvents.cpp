// Manual-reset events on eventfd: the counter stays above zero while the event
// is set, so poll() sees it readable until a reset drains it. Waiting never
// reads, which is what makes the event manual-reset.
//
// Handles are numbers from a registry rather than descriptors, so that a set
// from another thread after a close fails cleanly instead of writing into a
// reused descriptor.

#include "osEvents.h"

#include "osFd.h"
#include "osHandleTable.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

namespace {

using TOsEventPtr = std::shared_ptr<TOsFd>;

TOsHandleTable<TOsFd>& Events() { return TOsHandleTable<TOsFd>::Leaked(); }

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

uintptr_t OsCreateEvent() {
  TOsFd fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!fd) return 0;
  try {
    // When the table cannot take it, the descriptor closes with its holder.
    const uintptr_t h = Events().Add(std::make_shared<TOsFd>(std::move(fd)));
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
  uint64_t nOne = 1;
  // EAGAIN means the counter is at its limit: the event is set all the same.
  return ::write(pEvent->Get(), &nOne, sizeof nOne) == sizeof nOne || errno == EAGAIN;
}

bool OsResetEvent(uintptr_t AEvent) {
  TOsEventPtr pEvent = Events().Find(AEvent);
  if (!pEvent) return false;
  uint64_t nCount = 0;
  return ::read(pEvent->Get(), &nCount, sizeof nCount) == sizeof nCount || errno == EAGAIN;
}

void OsCloseEvent(uintptr_t AEvent) {
  Events().Take(AEvent);  // the descriptor closes when the last waiter lets go of it
}

uint32_t OsWaitForEvent(uintptr_t AEvent, uint32_t ATimeoutMs) { return OsWaitForEvents(1, &AEvent, ATimeoutMs); }

uint32_t OsWaitForEvents(uint32_t ACount, const uintptr_t* AEvents, uint32_t ATimeoutMs) {
  if (ACount == 0 || !AEvents) {
    errno = EINVAL;
    return OS_WAIT_FAILED;
  }
  std::vector<TOsEventPtr> aEvents;
  if (!Events().FindAll(AEvents, ACount, aEvents)) return OS_WAIT_FAILED;
  std::vector<pollfd> aFds;
  try {
    aFds.reserve(ACount);
    for (const TOsEventPtr& pEvent : aEvents) aFds.push_back(pollfd{pEvent->Get(), POLLIN, 0});
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return OS_WAIT_FAILED;
  }

  const uint64_t nDeadline = MonotonicMs() + ATimeoutMs;
  for (;;) {
    int nWait = -1;
    if (ATimeoutMs != OS_INFINITE) {
      uint64_t nNow = MonotonicMs();
      nWait = nNow >= nDeadline ? 0 : static_cast<int>(nDeadline - nNow);
    }
    int n = ::poll(aFds.data(), aFds.size(), nWait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return OS_WAIT_FAILED;
    }
    for (uint32_t i = 0; i < ACount; ++i) {
      if (aFds[i].revents & POLLIN) return OS_WAIT_OBJECT_0 + i;
      if (aFds[i].revents & (POLLERR | POLLNVAL)) {
        errno = EBADF;
        return OS_WAIT_FAILED;
      }
    }
    if (nWait == 0) return OS_WAIT_TIMEOUT;
  }
}

uint32_t OsGetTickCount() { return static_cast<uint32_t>(MonotonicMs()); }
