/*
 * Answers which USB adapter stands behind a port name, by searching a fresh VdlComDevices list and
 * copying the match into the caller's fixed-size UTF-16 fields. The result is 0 for a match, 1
 * when no USB port has that name, and an error code for a missing argument; VInfo is cleared
 * before the search, so a result of 1 leaves it empty.
 */
#include "VandrelUsb.h"

#include "vdlSetupApi.h"
#include "vdlText.h"

#include <algorithm>
#include <iterator>

int32_t VDL_GetPortUsbInfo(const char16_t* AName, TVdlUsbPortInfo* VInfo) {
  if (!AName || !*AName || !VInfo) return VDL_E_INVALID_ARG;
  *VInfo = TVdlUsbPortInfo{};
  const std::string sName = VdlComName(VdlUtf16ToUtf8(AName));
  const std::vector<TVdlComDevice> aDevices = VdlComDevices();
  auto it = std::find_if(aDevices.begin(), aDevices.end(),
                         [&](const TVdlComDevice& D) { return D.m_fUsb && D.m_sPort == sName; });
  if (it == aDevices.end()) return 1;
  VInfo->m_nVendor = it->m_oId.m_nVendor;
  VInfo->m_nProduct = it->m_oId.m_nProduct;
  VdlUtf8ToUtf16(it->m_sManufacturer, VInfo->m_sManufacturer, std::size(VInfo->m_sManufacturer));
  VdlUtf8ToUtf16(it->m_sProduct, VInfo->m_sProduct, std::size(VInfo->m_sProduct));
  VdlUtf8ToUtf16(it->m_sSerial, VInfo->m_sSerial, std::size(VInfo->m_sSerial));
  VdlUtf8ToUtf16(it->m_sPort, VInfo->m_sDevice, std::size(VInfo->m_sDevice));
  // No by-id name: the COM name is the stable one (VdlOpenPathOf).
  return 0;
}
