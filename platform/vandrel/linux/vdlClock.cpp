#include "vdlClock.h"

#include <cstdio>
#include <ctime>

uint64_t VdlNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

std::string VdlLocalTimeStamp() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm oTime{};
  localtime_r(&ts.tv_sec, &oTime);
  char aBuf[40];
  size_t n = std::strftime(aBuf, sizeof aBuf, "%Y-%m-%d %H:%M:%S", &oTime);
  std::snprintf(aBuf + n, sizeof aBuf - n, ".%03ld", ts.tv_nsec / 1000000L);
  return aBuf;
}
