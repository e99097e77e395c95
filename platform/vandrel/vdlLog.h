#pragma once
// The debug log of VDL_SetLog: one line per event, each with a local time
// stamp to the millisecond, appended to the file and flushed at once.

#include "Vandrel.h"
#include "osAtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Opens AFileName for appending (replacing an open log). Only a regular file
// is taken (created when missing): a FIFO or a device would block the
// writers or is no log.
TOsFileResult VdlLogStart(const std::string& AFileName, uint32_t AMask);
// Closes the log; nothing is written after this returns.
void VdlLogStop();
bool VdlLogWants(uint32_t ACategory);
// 0, or the errno of a write that failed (a full disk).
int VdlLog(uint32_t ACategory, const std::string& AText);
// "<APrefix> <count>: <hex bytes>" under VDL_LOG_DATA.
void VdlLogBytes(const std::string& APrefix, const uint8_t* AData, size_t ACount);
