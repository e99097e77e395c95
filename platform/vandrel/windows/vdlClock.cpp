#include "vdlClock.h"

#include <windows.h>

#include <cstdio>

uint64_t VdlNowMs() { return GetTickCount64(); }

std::string VdlLocalTimeStamp() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char aBuf[40];
  std::snprintf(aBuf, sizeof aBuf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return aBuf;
}
