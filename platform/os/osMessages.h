#pragma once
// Window-message receivers: the GUI registers one per window and gets a
// handle that stands for the window handle of the platform interfaces. Posting
// is thread-safe; the receiver decides how the message reaches its thread.

#include <cstdint>
#include <functional>

constexpr uint32_t OS_WM_USER = 0x400;

using TOsMsgReceiver = std::function<void(uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam)>;

uintptr_t OsRegisterReceiver(TOsMsgReceiver AReceiver);  // non-zero handle
void OsUnregisterReceiver(uintptr_t AWnd);
bool OsPostMessage(uintptr_t AWnd, uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam);
