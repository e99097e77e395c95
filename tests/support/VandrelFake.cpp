// The linker sends the program's calls of the functions below here (--wrap,
// set by the target) and the __real_ names to the library's own functions.

#include "VandrelFake.h"

#include <atomic>

#include "Vandrel.h"

namespace {

std::atomic<int> g_nClears{0};
std::atomic<int32_t> g_nInitResult{0};
std::atomic<uint32_t> g_nVersion{0};

}  // namespace

int VdlFakeClearCount() { return g_nClears; }
void VdlFakeForceInitResult(int32_t AResult) { g_nInitResult = AResult; }
void VdlFakeForceVersion(uint32_t AVersion) { g_nVersion = AVersion; }

extern "C" {

int32_t __real_VDL_Initialize(void* AReserved, uint32_t AFlags);
uint32_t __real_VDL_GetVersion();
int32_t __real_VDL_Port_Clear(uintptr_t APort, int32_t AInput, int32_t AOutput);

int32_t __wrap_VDL_Initialize(void* AReserved, uint32_t AFlags) {
  const int32_t nResult = __real_VDL_Initialize(AReserved, AFlags);
  return g_nInitResult != 0 ? g_nInitResult.load() : nResult;
}

uint32_t __wrap_VDL_GetVersion() { return g_nVersion != 0 ? g_nVersion.load() : __real_VDL_GetVersion(); }

int32_t __wrap_VDL_Port_Clear(uintptr_t APort, int32_t AInput, int32_t AOutput) {
  ++g_nClears;
  return __real_VDL_Port_Clear(APort, AInput, AOutput);
}

}  // extern "C"
