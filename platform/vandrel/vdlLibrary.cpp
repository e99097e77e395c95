// The library's exported functions: argument checks, handles, and the step
// from the interface records to the units that do the work.

#include "Vandrel.h"

#include "osEvents.h"
#include "vdlDevWatch.h"
#include "vdlErrors.h"
#include "vdlHandles.h"
#include "vdlLog.h"
#include "vdlPort.h"
#include "vdlPortList.h"
#include "vdlText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

constexpr uint32_t VDL_VERSION = 0x00001201;  // 1.18

// Null for a handle that is not open and also for an open handle of another kind, such as a port
// list. The shared pointer keeps the port alive until the calling function returns, even when
// another thread closes the handle meanwhile.
std::shared_ptr<TVdlPort> FindPort(uintptr_t APort) { return VdlFind<TVdlPort>(APort); }

int32_t BadHandle(const char* AFunction, uintptr_t AHandle) {
  return VdlFail(VDL_E_INVALID_HANDLE, std::string(AFunction) + ": " + std::to_string(AHandle) + " is no open handle.");
}

int32_t BadArgument(const char* AFunction, const char* AWhat) {
  return VdlFail(VDL_E_INVALID_ARG, std::string(AFunction) + ": " + AWhat + ".");
}

}  // namespace

int32_t VDL_Initialize(void*, uint32_t) { return 0; }

uint32_t VDL_GetVersion() { return VDL_VERSION; }

// The handles go first so that the "close" lines of the port destructors still reach the log. A
// port that another thread's call is using is destroyed only when that call ends, and its line may
// then find the log closed.
int32_t VDL_Finalyze() {
  VdlRemoveAllHandles();
  VdlLogStop();
  return 0;
}

int32_t VDL_CloseHandle(uintptr_t AHandle) {
  return VdlRemoveHandle(AHandle) ? 0 : BadHandle("VDL_CloseHandle", AHandle);
}

int32_t VDL_SetLog(uint32_t, const char16_t* AFileName, uint32_t AMask) {
  // No name, an empty name or a zero mask turns the log off, which counts as success.
  if (!AFileName || !*AFileName || AMask == 0) {
    VdlLogStop();
    return 0;
  }
  const std::string sFile = VdlUtf16ToUtf8(AFileName);
  const TOsFileResult r = VdlLogStart(sFile, AMask);
  // An earlier log is still running after this failure, because VdlLogStart replaces it only once
  // the new file is open.
  if (!r.Ok())
    return VdlFail(r.m_nCode == ENOMEM ? VDL_E_OUT_OF_MEMORY : VDL_E_FAIL,
                   "Cannot open the log file " + sFile + ": " + r.m_sText + ".");
  // The first line tells a disk that takes nothing more.
  if (int nErr = VdlLog(VDL_LOG_PORT, "log started, library version " + std::to_string(VDL_VERSION & 0xFF) + "." +
                                          std::to_string((VDL_VERSION >> 8) & 0xFF))) {
    VdlLogStop();
    return VdlFail(VDL_E_FAIL, "Cannot write the log file " + sFile + ": " + VdlSysText(nErr) + ".");
  }
  return 0;
}

int32_t VDL_RegSerialDevice(const TVdlDeviceRec* ADevice) {
  if (!ADevice) return BadArgument("VDL_RegSerialDevice", "no device record");
  std::vector<TVdlUsbId> aIds;
  // Only an entry with both numbers zero ends the array: with (5, 0), (0, 7), (0, 0) two ids are
  // kept. A null array gives an empty list.
  for (const TVdlUsbId* p = ADevice->m_pUsbIds; p && (p->m_nVendor || p->m_nProduct); ++p) aIds.push_back(*p);
  VdlSetUsbIds(std::move(aIds));
  return 0;
}

int32_t VDL_DD_SetNotification(uintptr_t* VHandle, const TVdlNotifyRec* ANotify) {
  if (!VHandle || !ANotify) return BadArgument("VDL_DD_SetNotification", "no handle or record");
  *VHandle = 0;
  if (ANotify->m_nType != VDL_NOTIFY_TYPE)
    return BadArgument("VDL_DD_SetNotification", "the record's type is not 0x1001");
  std::shared_ptr<TVdlDevWatch> pWatch;
  if (int32_t nResult = VdlStartDevWatch(ANotify->m_hWnd, ANotify->m_nMessage, pWatch)) return nResult;
  uintptr_t h = VdlAddHandle(pWatch);
  if (!h) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: out of memory.");
  *VHandle = h;
  return 0;
}

// An empty queue is the normal end of the caller's loop, not a failure: no
// text is recorded and nothing is logged.
int32_t VDL_DD_GetNextMessage(uintptr_t AHandle, uint32_t* VKind, uintptr_t* VParam) {
  auto pWatch = VdlFind<TVdlDevWatch>(AHandle);
  if (!pWatch) return BadHandle("VDL_DD_GetNextMessage", AHandle);
  if (!VKind || !VParam) return BadArgument("VDL_DD_GetNextMessage", "no kind or parameter");
  // The parameter is written only when there was a message, so on an empty queue the caller's
  // value stays as it was.
  if (!pWatch->Next(*VKind)) return VDL_E_NO_MORE_ITEMS;
  *VParam = VDL_PORT_KIND_SERIAL;
  return 0;
}

int32_t VDL_GetPortInfoList(uintptr_t* VList, uint32_t* VCount, uint32_t AKind, uint32_t AMax) {
  if (!VList || !VCount) return BadArgument("VDL_GetPortInfoList", "no list or count");
  *VList = 0;
  *VCount = 0;
  if (AKind != VDL_PORT_KIND_SERIAL) return BadArgument("VDL_GetPortInfoList", "the port kind is not 1 (serial)");
  std::shared_ptr<TVdlPortList> pList;
  try {
    pList = std::make_shared<TVdlPortList>(VdlJoinPortList(VdlListSystemPorts(), VdlExtraPorts(), AMax));
  } catch (const std::bad_alloc&) {
    return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot list the ports: out of memory.");
  }
  uintptr_t h = VdlAddHandle(pList);
  if (!h) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot list the ports: out of memory.");
  *VList = h;
  *VCount = static_cast<uint32_t>(pList->Names().size());
  return 0;
}

int32_t VDL_GetPortInfo(uintptr_t AList, uint32_t AIndex, TVdlPortInfo* VInfo) {
  auto pList = VdlFind<TVdlPortList>(AList);
  if (!pList) return BadHandle("VDL_GetPortInfo", AList);
  // With three names the indexes 0 to 2 pass and 3 is refused; an empty list refuses every index.
  if (!VInfo || AIndex >= pList->Names().size())
    return BadArgument("VDL_GetPortInfo", "no record, or the index is outside the list");
  *VInfo = TVdlPortInfo{};
  const std::string& sName = pList->Names()[AIndex];
  VInfo->m_nKind = VDL_PORT_KIND_SERIAL;
  // The kind tells the caller which field holds the name. When the name does not fit the short
  // field, that field is emptied so that no partial name is taken for a port.
  if (!VdlUtf8ToUtf16(sName, VInfo->m_sName, std::size(VInfo->m_sName))) {
    // A long path (a virtual port deep in a folder) goes into the long field.
    VInfo->m_sName[0] = 0;
    VInfo->m_nKind = VDL_PORT_KIND_NAMED;
    VdlUtf8ToUtf16(sName, VInfo->m_sFriendly, std::size(VInfo->m_sFriendly));  // fits: the list checked it
  }
  return 0;
}

int32_t VDL_Port_Open(uintptr_t* VPort, const TVdlPortParams* AParams) {
  if (!VPort || !AParams || !AParams->m_pName || !*AParams->m_pName) return BadArgument("VDL_Port_Open", "no port");
  *VPort = 0;
  if (AParams->m_nKind != VDL_PORT_KIND_SERIAL) return BadArgument("VDL_Port_Open", "the port kind is not 1 (serial)");
  if (AParams->m_nStopBits != 0 && AParams->m_nStopBits != 2)
    return BadArgument("VDL_Port_Open", "the stop-bits code is neither 0 (one) nor 2 (two)");
  TVdlLineSettings oSettings;
  oSettings.m_nBaudRate = AParams->m_nBaudRate;
  oSettings.m_fTwoStopBits = AParams->m_nStopBits == 2;
  const std::string sPath = VdlOpenPathOf(VdlUtf16ToUtf8(AParams->m_pName));
  std::shared_ptr<TVdlPort> pPort;
  if (int32_t nResult = TVdlPort::Open(sPath, oSettings, pPort)) return nResult;
  uintptr_t h = VdlAddHandle(pPort);
  if (!h) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot open " + sPath + ": out of memory.");
  *VPort = h;
  return 0;
}

int32_t VDL_Port_SetNotification(uintptr_t APort, uintptr_t AEvent, uint32_t, uint32_t, uint32_t AFlags) {
  auto pPort = FindPort(APort);
  if (!pPort) return BadHandle("VDL_Port_SetNotification", APort);
  // A zero event or a clear lowest flag bit removes the binding, and the remaining flag bits are
  // ignored.
  const bool fOn = AEvent && (AFlags & 1);
  // The wait of zero length only tests the handle. A bad event has to be refused here, because the
  // port ignores the result when it sets the event later.
  if (fOn && OsWaitForEvent(AEvent, 0) == OS_WAIT_FAILED)
    return BadArgument("VDL_Port_SetNotification", "the event is not open");
  pPort->SetNotification(fOn ? AEvent : 0);
  return 0;
}

int32_t VDL_Port_Write(uintptr_t APort, const void* AData, uint32_t ACount) {
  auto pPort = FindPort(APort);
  if (!pPort) return BadHandle("VDL_Port_Write", APort);
  if (!AData && ACount) return BadArgument("VDL_Port_Write", "no data");
  // Blocks until the driver has taken all bytes or the time is up: 960 bytes at 9600 baud get 1000
  // ms of grace plus 960 * 10000 / 9600 = 1000 ms. Running out of time marks the line as failed
  // for later calls too. A count of zero writes nothing.
  return pPort->Write(static_cast<const uint8_t*>(AData), ACount);
}

int32_t VDL_Port_GetInCount(uintptr_t APort, uint32_t* VCount) {
  auto pPort = FindPort(APort);
  if (!pPort) return BadHandle("VDL_Port_GetInCount", APort);
  if (!VCount) return BadArgument("VDL_Port_GetInCount", "no count");
  // A failed line is reported only once the buffer is empty, so bytes that came before the failure
  // can still be fetched.
  return pPort->GetInCount(*VCount);
}

int32_t VDL_Port_Read(uintptr_t APort, void* ABuf, uint32_t AMax, uint32_t* VRead) {
  auto pPort = FindPort(APort);
  if (!pPort) return BadHandle("VDL_Port_Read", APort);
  if (!VRead || (!ABuf && AMax)) return BadArgument("VDL_Port_Read", "no buffer");
  // Does not wait for input: it hands out what is buffered, up to AMax, and success with *VRead at
  // 0 means that nothing has come yet.
  return pPort->Read(static_cast<uint8_t*>(ABuf), AMax, *VRead);
}

int32_t VDL_Port_Clear(uintptr_t APort, int32_t AInput, int32_t AOutput) {
  auto pPort = FindPort(APort);
  if (!pPort) return BadHandle("VDL_Port_Clear", APort);
  // With both flags zero this succeeds without touching the port, even after the line failed.
  return pPort->Clear(AInput != 0, AOutput != 0);
}

// The pointer stays good only until the same thread calls this function again, whatever the code,
// so a caller that needs two texts must copy the first.
const char* VDL_GetErrorText(int32_t ACode) {
  thread_local std::string t_sText;
  t_sText = VdlErrorText(ACode);
  return t_sText.c_str();
}
