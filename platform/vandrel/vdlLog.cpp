#include "vdlLog.h"

#include "vdlClock.h"
#include "vdlText.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

struct TFileCloser {
  void operator()(FILE* AFile) const { std::fclose(AFile); }
};
using TFilePtr = std::unique_ptr<FILE, TFileCloser>;

struct TVdlLogState {
  std::mutex m_oMutex;
  TFilePtr m_pFile;
  uint32_t m_nMask = 0;
};

TVdlLogState& LogState() {
  static TVdlLogState& g_oLog = *new TVdlLogState;  // never destroyed: threads use it until the process ends
  return g_oLog;
}

}  // namespace

TOsFileResult VdlLogStart(const std::string& AFileName, uint32_t AMask) {
  TOsFd fd;
  TOsFileResult r = OsOpenRegularFile(AFileName, O_WRONLY | O_APPEND | O_CREAT, fd);
  if (!r.Ok()) return r;
  TFilePtr pFile(::fdopen(fd.Get(), "a"));
  if (!pFile) return {errno, VdlSysText(errno)};
  fd.Release();  // the stream owns it now
  TVdlLogState& oLog = LogState();
  std::lock_guard<std::mutex> oLock(oLog.m_oMutex);
  oLog.m_pFile = std::move(pFile);
  oLog.m_nMask = AMask;
  return {};
}

void VdlLogStop() {
  TVdlLogState& oLog = LogState();
  std::lock_guard<std::mutex> oLock(oLog.m_oMutex);
  oLog.m_pFile.reset();
  oLog.m_nMask = 0;
}

bool VdlLogWants(uint32_t ACategory) {
  TVdlLogState& oLog = LogState();
  std::lock_guard<std::mutex> oLock(oLog.m_oMutex);
  return oLog.m_pFile && (oLog.m_nMask & ACategory);
}

int VdlLog(uint32_t ACategory, const std::string& AText) {
  TVdlLogState& oLog = LogState();
  std::lock_guard<std::mutex> oLock(oLog.m_oMutex);
  if (!oLog.m_pFile || !(oLog.m_nMask & ACategory)) return 0;
  std::fprintf(oLog.m_pFile.get(), "%s %s\n", VdlLocalTimeStamp().c_str(), AText.c_str());
  return std::fflush(oLog.m_pFile.get()) == 0 ? 0 : errno;
}

void VdlLogBytes(const std::string& APrefix, const uint8_t* AData, size_t ACount) {
  // Asking first spares building the hex text when data is not logged. The lock is free again
  // between the two calls, so VdlLog repeats the check.
  if (VdlLogWants(VDL_LOG_DATA))
    VdlLog(VDL_LOG_DATA, APrefix + " " + std::to_string(ACount) + ": " + VdlHexBytes(AData, ACount));
}
