#pragma once
// Descriptor helpers that the serial and the network ports share: a wait for
// one descriptor, a whole write to a non-blocking one.

#include <cstddef>
#include <cstdint>

// Waits for AEvents on AFd until ADeadline: 1 ready, 0 timed out, -1 failed (errno).
int VdlWaitFd(int AFd, short AEvents, uint64_t ADeadline);
// Writes ACount bytes to the non-blocking AFd (a socket when ASocket) by
// ADeadline: 0, else an errno value, ETIMEDOUT when the peer takes nothing.
int VdlWriteAll(int AFd, bool ASocket, const uint8_t* AData, size_t ACount, uint64_t ADeadline);
