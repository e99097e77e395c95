/*
 * Builds the list of COM ports from the registry's SERIALCOMM values and marks those whose USB ids
 * are in the reader table. The registry gives the names and VdlComDevices gives the USB facts, so
 * a port that SetupAPI does not list still appears, just unmarked. Names from both sources go
 * through VdlComName before they are compared. VdlIsReaderPort builds the list anew on each call
 * that the extra ports do not already answer.
 */
#include "vdlPortList.h"

#include "vdlSetupApi.h"
#include "vdlWin32.h"

#include <algorithm>

namespace {

bool IsComName(const std::string& AName) {
  const std::string s = VdlComName(AName);
  return s.size() > 3 && s.rfind("COM", 0) == 0 && s.find_first_not_of("0123456789", 3) == std::string::npos;
}

// The names of HARDWARE\DEVICEMAP\SERIALCOMM: every serial port that a driver made, PnP or not.
std::vector<std::string> SerialComNames() {
  std::vector<std::string> aNames;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
    return aNames;
  for (DWORD i = 0;; ++i) {
    wchar_t aValue[256], aData[64];
    // The data size leaves out one wchar_t: registry strings need not end in a null, and the
    // terminator written below must still fit. With 64 characters, at most 63 are read and index
    // 63 stays free.
    DWORD nValue = 256, nData = sizeof aData - sizeof(wchar_t), nType = 0;
    const LSTATUS n = RegEnumValueW(hKey, i, aValue, &nValue, nullptr, &nType, reinterpret_cast<BYTE*>(aData), &nData);
    if (n == ERROR_NO_MORE_ITEMS) break;
    // An entry that does not fit or is no string is skipped; the index still moves on, so the loop
    // cannot stall on it.
    if (n != ERROR_SUCCESS || nType != REG_SZ) continue;
    aData[nData / sizeof(wchar_t)] = 0;
    const std::string sName = VdlNarrow(aData);
    if (IsComName(sName)) aNames.push_back(VdlComName(sName));
  }
  RegCloseKey(hKey);
  return aNames;
}

}  // namespace

const char VDL_EXTRA_PORTS_SEPARATOR = ';';

bool VdlPortExists(const std::string& APath) {
  wchar_t aTarget[512];
  // A COM name is a DOS device, not a file, so its existence is asked of the device table; other
  // paths are looked up as files.
  if (IsComName(APath)) return QueryDosDeviceW(VdlWide(VdlComName(APath)).c_str(), aTarget, 512) != 0;
  return GetFileAttributesW(VdlWide(APath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<TVdlSystemPort> VdlListSystemPorts() {
  const std::vector<TVdlUsbId> aTable = VdlUsbIds();
  const std::vector<TVdlComDevice> aDevices = VdlComDevices();
  std::vector<TVdlSystemPort> aPorts;
  for (const std::string& sName : SerialComNames()) {
    if (std::any_of(aPorts.begin(), aPorts.end(), [&](const TVdlSystemPort& P) { return P.m_sPath == sName; }))
      continue;
    auto it =
        std::find_if(aDevices.begin(), aDevices.end(), [&](const TVdlComDevice& D) { return D.m_sPort == sName; });
    aPorts.push_back(TVdlSystemPort{sName, it != aDevices.end() && it->m_fUsb && VdlInUsbTable(it->m_oId, aTable)});
  }
  std::sort(aPorts.begin(), aPorts.end(),
            [](const TVdlSystemPort& A, const TVdlSystemPort& B) { return VdlNaturalLess(A.m_sPath, B.m_sPath); });
  return aPorts;
}

// A COM port keeps its number for its adapter (Windows ties it to the
// serial number): the name is its own stable name.
std::string VdlOpenPathOf(const std::string& AName) { return AName; }

bool VdlIsReaderPort(const std::string& APath) {
  const std::vector<std::string> aExtras = VdlExtraPorts();
  // Extra ports are compared exactly as written; the upper-casing below applies to COM names
  // alone.
  if (std::find(aExtras.begin(), aExtras.end(), APath) != aExtras.end()) return true;
  const std::string sName = VdlComName(APath);
  const std::vector<TVdlSystemPort> aSystem = VdlListSystemPorts();
  return std::any_of(aSystem.begin(), aSystem.end(),
                     [&](const TVdlSystemPort& P) { return P.m_fMatched && P.m_sPath == sName; });
}
