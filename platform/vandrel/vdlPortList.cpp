// The port list's order and the registered adapters, the same on every system.
#include "vdlPortList.h"

#include "vdlLog.h"
#include "vdlNetPort.h"
#include "vdlText.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

struct TVdlUsbTable {
  std::mutex m_oMutex;
  std::vector<TVdlUsbId> m_aIds;
};

TVdlUsbTable& UsbTable() {
  static TVdlUsbTable g_oTable;
  return g_oTable;
}

// Names too long for the short field travel as kind 2 in the long one.
constexpr size_t VDL_NAME_UNITS = sizeof(TVdlPortInfo::m_sFriendly) / sizeof(char16_t);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool VdlInUsbTable(const TVdlUsbId& AId, const std::vector<TVdlUsbId>& ATable) {
  return std::any_of(ATable.begin(), ATable.end(), [&](const TVdlUsbId& A) {
    return A.m_nVendor == AId.m_nVendor && A.m_nProduct == AId.m_nProduct;
  });
}

void VdlSetUsbIds(std::vector<TVdlUsbId> AIds) {
  std::lock_guard<std::mutex> oLock(UsbTable().m_oMutex);
  UsbTable().m_aIds = std::move(AIds);
}

std::vector<TVdlUsbId> VdlUsbIds() {
  std::lock_guard<std::mutex> oLock(UsbTable().m_oMutex);
  return UsbTable().m_aIds;
}

bool VdlNaturalLess(const std::string& A, const std::string& B) {
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    if (IsDigit(A[i]) && IsDigit(B[j])) {
      size_t i0 = i, j0 = j;
      while (i0 < A.size() && A[i0] == '0') ++i0;
      while (j0 < B.size() && B[j0] == '0') ++j0;
      size_t i1 = i0, j1 = j0;
      while (i1 < A.size() && IsDigit(A[i1])) ++i1;
      while (j1 < B.size() && IsDigit(B[j1])) ++j1;
      if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;
      int n = A.compare(i0, i1 - i0, B, j0, j1 - j0);
      if (n != 0) return n < 0;
      i = i1;
      j = j1;
    } else {
      if (A[i] != B[j]) return A[i] < B[j];
      ++i;
      ++j;
    }
  }
  return A.size() - i < B.size() - j;
}

std::vector<std::string> VdlSplitExtraPorts(const char* AValue) {
  std::vector<std::string> aPaths;
  if (!AValue) return aPaths;
  std::string sValue = AValue;
  size_t nStart = 0;
  while (nStart <= sValue.size()) {
    // A network port's name holds colons of its own.
    size_t nEnd = sValue.find(VDL_EXTRA_PORTS_SEPARATOR, VdlNetworkNameEnd(sValue, nStart));
    if (nEnd == std::string::npos) nEnd = sValue.size();
    if (nEnd > nStart) aPaths.push_back(sValue.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
  return aPaths;
}

std::vector<std::string> VdlExtraPorts() { return VdlSplitExtraPorts(std::getenv("PELLOX_EXTRA_PORTS")); }

std::vector<std::string> VdlJoinPortList(const std::vector<TVdlSystemPort>& ASystem,
                                         const std::vector<std::string>& AExtras, size_t AMax) {
  std::vector<std::string> aNames;
  auto Add = [&](const std::string& APath) {
    if (aNames.size() >= AMax || std::find(aNames.begin(), aNames.end(), APath) != aNames.end()) return;
    char16_t aField[VDL_NAME_UNITS];
    if (!VdlUtf8ToUtf16(APath, aField, VDL_NAME_UNITS)) {
      VdlLog(VDL_LOG_ERROR, "port list: " + APath + " is left out, its name is longer than " +
                                std::to_string(VDL_NAME_UNITS - 1) + " characters");
      return;
    }
    aNames.push_back(APath);
  };
  for (const TVdlSystemPort& oPort : ASystem)
    if (oPort.m_fMatched) Add(oPort.m_sPath);
  for (const std::string& sPath : AExtras)
    if (VdlIsNetworkName(sPath) || VdlPortExists(sPath)) Add(sPath);
  for (const TVdlSystemPort& oPort : ASystem)
    if (!oPort.m_fMatched) Add(oPort.m_sPath);
  return aNames;
}
