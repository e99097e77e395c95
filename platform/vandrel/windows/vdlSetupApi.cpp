/*
 * Walks the present devices of the Ports class and gathers each COM port's name, USB ids and
 * strings. The port's name comes from its registry key, and UsbAncestor climbs the device tree
 * from the port's node to the USB device that carries the ids and the serial number. A port
 * without such an ancestor is still listed, with m_fUsb false and no strings. The small helpers
 * answer a failed query with an empty string, so one odd device does not end the listing.
 */
#include "vdlSetupApi.h"

#include "vdlWin32.h"

#include <cfgmgr32.h>
#include <devpkey.h>
#include <setupapi.h>

#include <cwctype>

namespace {

// GUID_DEVCLASS_PORTS: serial and parallel ports.
const GUID VDL_CLASS_PORTS = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
// DEVPKEY_Device_BusReportedDeviceDesc: the product string the device reports.
const DEVPROPKEY VDL_BUS_REPORTED_DESC = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

// The buffer is zeroed and the call is told of one character less, so the result is terminated
// whatever the registry holds. Of a REG_MULTI_SZ value only the first string is returned.
std::wstring RegistryProperty(HDEVINFO ASet, SP_DEVINFO_DATA& AInfo, DWORD AProperty) {
  wchar_t aBuf[512] = {};
  DWORD nType = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(ASet, &AInfo, AProperty, &nType, reinterpret_cast<BYTE*>(aBuf),
                                         sizeof aBuf - sizeof(wchar_t), nullptr) ||
      (nType != REG_SZ && nType != REG_MULTI_SZ))
    return {};
  return aBuf;
}

std::wstring PortName(HDEVINFO ASet, SP_DEVINFO_DATA& AInfo) {
  HKEY hKey = SetupDiOpenDevRegKey(ASet, &AInfo, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (hKey == INVALID_HANDLE_VALUE) return {};
  wchar_t aBuf[64] = {};
  DWORD nSize = sizeof aBuf - sizeof(wchar_t), nType = 0;
  const LSTATUS n = RegQueryValueExW(hKey, L"PortName", nullptr, &nType, reinterpret_cast<BYTE*>(aBuf), &nSize);
  RegCloseKey(hKey);
  return n == ERROR_SUCCESS && nType == REG_SZ ? std::wstring(aBuf) : std::wstring();
}

std::wstring DeviceId(DEVINST ANode) {
  wchar_t aBuf[MAX_DEVICE_ID_LEN + 1] = {};
  return CM_Get_Device_IDW(ANode, aBuf, MAX_DEVICE_ID_LEN, 0) == CR_SUCCESS ? std::wstring(aBuf) : std::wstring();
}

// wcstoul stops at the first character that is no hex digit: in USB\VID_0403&PID_6001\A50285BI the
// key VID_ gives 0x0403 and PID_ gives 0x6001.
bool HexAfter(const std::wstring& AId, const wchar_t* AKey, uint16_t& VValue) {
  const size_t n = AId.find(AKey);
  if (n == std::wstring::npos) return false;
  VValue = static_cast<uint16_t>(std::wcstoul(AId.c_str() + n + wcslen(AKey), nullptr, 16));
  return true;
}

// The USB device above a port's node (USB\VID_0403&PID_6001\A50285BI); the
// node itself for a CDC ACM port, its parent for an FTDI one (FTDIBUS\...).
bool UsbAncestor(DEVINST ANode, DEVINST& VUsb, std::wstring& VId) {
  // Looks at the node itself and at most three levels above it, so a port on some other bus is
  // given up early.
  for (int nDepth = 0; nDepth < 4; ++nDepth) {
    std::wstring sId = DeviceId(ANode);
    // The upper-case copy serves the comparison; the caller gets the id as Windows spells it, read
    // again below.
    for (wchar_t& c : sId) c = static_cast<wchar_t>(std::towupper(c));
    // A composite device's interface (USB\VID_..&MI_00) has its serial one level up.
    if (sId.rfind(L"USB\\VID_", 0) == 0 && sId.find(L"&MI_") == std::wstring::npos) {
      VUsb = ANode;
      VId = DeviceId(ANode);
      return true;
    }
    DEVINST nParent = 0;
    if (CM_Get_Parent(&nParent, ANode, 0) != CR_SUCCESS) return false;
    ANode = nParent;
  }
  return false;
}

std::wstring NodeProperty(DEVINST ANode, const DEVPROPKEY& AKey) {
  wchar_t aBuf[256] = {};
  DEVPROPTYPE nType = 0;
  ULONG nSize = sizeof aBuf - sizeof(wchar_t);
  if (CM_Get_DevNode_PropertyW(ANode, &AKey, &nType, reinterpret_cast<BYTE*>(aBuf), &nSize, 0) != CR_SUCCESS ||
      nType != DEVPROP_TYPE_STRING)
    return {};
  return aBuf;
}

}  // namespace

// Only ASCII letters are raised, so the result does not depend on the locale. Any name passes
// through, COM port or not; callers test for the prefix themselves.
std::string VdlComName(const std::string& AName) {
  std::string s = AName.rfind("\\\\.\\", 0) == 0 ? AName.substr(4) : AName;
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::vector<TVdlComDevice> VdlComDevices() {
  std::vector<TVdlComDevice> aDevices;
  HDEVINFO hSet = SetupDiGetClassDevsW(&VDL_CLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (hSet == INVALID_HANDLE_VALUE) return aDevices;
  SP_DEVINFO_DATA oInfo{};
  // SetupAPI refuses the structure unless its size is filled in before the first call.
  oInfo.cbSize = sizeof oInfo;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(hSet, i, &oInfo); ++i) {
    TVdlComDevice oDevice;
    oDevice.m_sPort = VdlComName(VdlNarrow(PortName(hSet, oInfo)));
    // A port whose name could not be read is empty here and is dropped as well.
    if (oDevice.m_sPort.rfind("COM", 0) != 0) continue;  // a printer port
    DEVINST nUsb = 0;
    std::wstring sUsbId;
    if (UsbAncestor(oInfo.DevInst, nUsb, sUsbId) && HexAfter(sUsbId, L"VID_", oDevice.m_oId.m_nVendor) &&
        HexAfter(sUsbId, L"PID_", oDevice.m_oId.m_nProduct)) {
      oDevice.m_fUsb = true;
      // The instance's last part is the adapter's serial number, unless
      // Windows made one up for a device without (it holds '&' then).
      const size_t nCut = sUsbId.find_last_of(L'\\');
      // Cuts after the last backslash: USB\VID_0403&PID_6001\A50285BI leaves A50285BI.
      const std::wstring sSerial = nCut == std::wstring::npos ? std::wstring() : sUsbId.substr(nCut + 1);
      if (sSerial.find(L'&') == std::wstring::npos) oDevice.m_sSerial = VdlNarrow(sSerial);
      oDevice.m_sManufacturer = VdlNarrow(RegistryProperty(hSet, oInfo, SPDRP_MFG));
      // The product string the adapter reports, else the port's friendly name.
      std::wstring sProduct = NodeProperty(nUsb, VDL_BUS_REPORTED_DESC);
      if (sProduct.empty()) sProduct = RegistryProperty(hSet, oInfo, SPDRP_FRIENDLYNAME);
      oDevice.m_sProduct = VdlNarrow(sProduct);
    }
    aDevices.push_back(std::move(oDevice));
  }
  // The device set has to outlive the loop, since the property and key queries above work through
  // it.
  SetupDiDestroyDeviceInfoList(hSet);
  return aDevices;
}
