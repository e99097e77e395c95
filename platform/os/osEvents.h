#pragma once
// Manual-reset events that one wait can cover by the dozen, and the tick count.
// Handles are non-zero; 0 means none. Waits sleep in poll(): they never spin.

#include <cstdint>

constexpr uint32_t OS_WAIT_OBJECT_0 = 0;  // + index of the signalled event
constexpr uint32_t OS_WAIT_TIMEOUT = 258;
constexpr uint32_t OS_WAIT_FAILED = 0xFFFFFFFF;
constexpr uint32_t OS_INFINITE = 0xFFFFFFFF;

uintptr_t OsCreateEvent();  // manual-reset, not signalled; 0 on failure (errno set)
bool OsSetEvent(uintptr_t AEvent);
bool OsResetEvent(uintptr_t AEvent);
void OsCloseEvent(uintptr_t AEvent);
uint32_t OsWaitForEvent(uintptr_t AEvent, uint32_t ATimeoutMs);
// Waits until any one of the events is signalled; gives OS_WAIT_OBJECT_0 + its index.
uint32_t OsWaitForEvents(uint32_t ACount, const uintptr_t* AEvents, uint32_t ATimeoutMs);

// Milliseconds from CLOCK_MONOTONIC, wrapping at 2^32.
uint32_t OsGetTickCount();
