/*
 * Waits and writes against an absolute deadline on the VdlNowMs clock, so interrupted or partial
 * calls do not extend the total time.
 */
#include "vdlFdIo.h"

#include "vdlClock.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

int VdlWaitFd(int AFd, short AEvents, uint64_t ADeadline) {
  for (;;) {
    const uint64_t nNow = VdlNowMs();
    // A deadline already past gives 0 without a poll, even if the descriptor is ready.
    if (nNow >= ADeadline) return 0;
    pollfd oFd{AFd, AEvents, 0};
    const int n = ::poll(&oFd, 1, static_cast<int>(ADeadline - nNow));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

int VdlWriteAll(int AFd, bool ASocket, const uint8_t* AData, size_t ACount, uint64_t ADeadline) {
  size_t nDone = 0;
  while (nDone < ACount) {
    // MSG_NOSIGNAL: a peer that went away is a failed write, not SIGPIPE.
    const ssize_t n = ASocket ? ::send(AFd, AData + nDone, ACount - nDone, MSG_NOSIGNAL)
                              : ::write(AFd, AData + nDone, ACount - nDone);
    if (n > 0) {
      nDone += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means a full output buffer: only then, or after a write of 0 bytes, does the loop
    // wait for room.
    if (n < 0 && errno != EAGAIN) return errno;
    const int nWait = VdlWaitFd(AFd, POLLOUT, ADeadline);
    if (nWait == 0) return ETIMEDOUT;
    if (nWait < 0) return errno;
  }
  return 0;
}
