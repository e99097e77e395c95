// The library's exported functions: argument checks, handles, and the step
// from the interface records to the units that do the work.

#include "Vandrel.h"

#include "osEvents.h"
#include "vdlErrors.h"
#include "vdlHandles.h"
#include "vdlLog.h"
#include "vdlPort.h"
#include "vdlText.h"

#include <cerrno>
#include <string>

namespace {

constexpr uint32_t VDL_VERSION = 0x00001201;  // 1.18

std::shared_ptr<TVdlPort> FindPort(uintptr_t APort) {
  return VdlFind<TVdlPort>(APort);
}

int32_t BadHandle(const char* AFunction, uintptr_t AHandle) {
  return VdlFail(VDL_E_INVALID_HANDLE, std::string(AFunction) + ": " + std::to_string(AHandle) + " is no open handle.");
}

int32_t BadArgument(const char* AFunction, const char* AWhat) {
  return VdlFail(VDL_E_INVALID_ARG, std::string(AFunction) + ": " + AWhat + ".");
}

}  // namespace

int32_t VDL_Initialize(void*, uint32_t) {
  return 0;
}

uint32_t VDL_GetVersion() {
  return VDL_VERSION;
}

int32_t VDL_Finalyze() {
  VdlRemoveAllHandles();
  VdlLogStop();
  return 0;
}

int32_t VDL_CloseHandle(uintptr_t AHandle) {
  return VdlRemoveHandle(AHandle) ? 0 : BadHandle("VDL_CloseHandle", AHandle);
}

int32_t VDL_SetLog(uint32_t, const char16_t* AFileName, uint32_t AMask) {
  if (!AFileName || !*AFileName || AMask == 0) {
    VdlLogStop();
    return 0;
  }
  const std::string sFile = VdlUtf16ToUtf8(AFileName);
  if (!VdlLogStart(sFile, AMask))
    return VdlFail(errno == ENOMEM ? VDL_E_OUT_OF_MEMORY : VDL_E_FAIL,
                   "Cannot open the log file " + sFile + ": " + VdlSysText(errno) + ".");
  VdlLog(VDL_LOG_PORT, "log started, library version " + std::to_string(VDL_VERSION & 0xFF) + "." +
                           std::to_string((VDL_VERSION >> 8) & 0xFF));
  return 0;
}

int32_t VDL_Port_Open(uintptr_t* VPort, const TVdlPortParams* AParams) {
  if (!VPort || !AParams || !AParams->m_pName || !*AParams->m_pName)
    return BadArgument("VDL_Port_Open", "no port");
  *VPort = 0;
  if (AParams->m_nKind != VDL_PORT_KIND_SERIAL)
    return BadArgument("VDL_Port_Open", "the port kind is not 1 (serial)");
  if (AParams->m_nStopBits != 0 && AParams->m_nStopBits != 2)
    return BadArgument("VDL_Port_Open", "the stop-bits code is neither 0 (one) nor 2 (two)");
  TVdlLineSettings oSettings;
  oSettings.m_nBaudRate = AParams->m_nBaudRate;
  oSettings.m_fTwoStopBits = AParams->m_nStopBits == 2;
  const std::string sPath = VdlUtf16ToUtf8(AParams->m_pName);
  std::shared_ptr<TVdlPort> pPort;
  if (int32_t nResult = TVdlPort::Open(sPath, oSettings, pPort))
    return nResult;
  uintptr_t h = VdlAddHandle(pPort);
  if (!h)
    return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot open " + sPath + ": out of memory.");
  *VPort = h;
  return 0;
}

int32_t VDL_Port_SetNotification(uintptr_t APort, uintptr_t AEvent, uint32_t, uint32_t, uint32_t AFlags) {
  auto pPort = FindPort(APort);
  if (!pPort)
    return BadHandle("VDL_Port_SetNotification", APort);
  const bool fOn = AEvent && (AFlags & 1);
  if (fOn && OsWaitForEvent(AEvent, 0) == OS_WAIT_FAILED)
    return BadArgument("VDL_Port_SetNotification", "the event is not open");
  pPort->SetNotification(fOn ? AEvent : 0);
  return 0;
}

int32_t VDL_Port_Write(uintptr_t APort, const void* AData, uint32_t ACount) {
  auto pPort = FindPort(APort);
  if (!pPort)
    return BadHandle("VDL_Port_Write", APort);
  if (!AData && ACount)
    return BadArgument("VDL_Port_Write", "no data");
  return pPort->Write(static_cast<const uint8_t*>(AData), ACount);
}

int32_t VDL_Port_GetInCount(uintptr_t APort, uint32_t* VCount) {
  auto pPort = FindPort(APort);
  if (!pPort)
    return BadHandle("VDL_Port_GetInCount", APort);
  if (!VCount)
    return BadArgument("VDL_Port_GetInCount", "no count");
  return pPort->GetInCount(*VCount);
}

int32_t VDL_Port_Read(uintptr_t APort, void* ABuf, uint32_t AMax, uint32_t* VRead) {
  auto pPort = FindPort(APort);
  if (!pPort)
    return BadHandle("VDL_Port_Read", APort);
  if (!VRead || (!ABuf && AMax))
    return BadArgument("VDL_Port_Read", "no buffer");
  return pPort->Read(static_cast<uint8_t*>(ABuf), AMax, *VRead);
}

int32_t VDL_Port_Clear(uintptr_t APort, int32_t AInput, int32_t AOutput) {
  auto pPort = FindPort(APort);
  if (!pPort)
    return BadHandle("VDL_Port_Clear", APort);
  return pPort->Clear(AInput != 0, AOutput != 0);
}

const char* VDL_GetErrorText(int32_t ACode) {
  thread_local std::string t_sText;
  t_sText = VdlErrorText(ACode);
  return t_sText.c_str();
}
