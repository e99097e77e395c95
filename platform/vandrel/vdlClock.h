#pragma once
// The clocks of the port library: monotonic milliseconds for deadlines, the
// local time for the log's stamps.

#include <cstdint>
#include <string>

// Monotonic milliseconds.
uint64_t VdlNowMs();
// "2027-01-04 03:25:54.123": the local time to the millisecond.
std::string VdlLocalTimeStamp();
