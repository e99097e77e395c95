#include "MainPorts.h"

#include <cstdio>
#include <filesystem>


namespace {

constexpr const char* BY_ID_FOLDER = "/dev/serial/by-id/";

}  // namespace

std::string UsbIdText(uint16_t AVendor, uint16_t AProduct) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04x:%04x", AVendor, AProduct);
  return buf;
}

std::string PortCaption(const TPortDesc& P) {
  if (!P.m_fUsb) return P.m_sPort;
  std::string s = std::filesystem::path(P.m_sDevice).filename().string() + " - " +
                  (P.m_sProduct.empty() ? UsbIdText(P.m_nVendor, P.m_nProduct) : P.m_sProduct);
  if (!P.m_sSerial.empty()) s += " (" + P.m_sSerial + ")";
  return s;
}

std::string StablePortName(const TPortDesc& P) { return P.m_fUsb && !P.m_sById.empty() ? P.m_sById : P.m_sPort; }

std::string PortShortName(const std::string& APort) {
  // Only a stable name has another node; the others need no look at sysfs.
  if (APort.find(BY_ID_FOLDER) == std::string::npos) return APort;
  const TPortDesc d = DescribePort(APort);
  return d.m_fUsb && APort == d.m_sById ? d.m_sDevice : APort;
}

int FindPortIndex(const std::vector<TPortDesc>& APorts, const std::string& ADocPort) {
  for (size_t i = 0; i < APorts.size(); ++i)
    if (APorts[i].m_sPort == ADocPort || (APorts[i].m_fUsb && APorts[i].m_sById == ADocPort))
      return static_cast<int>(i);
  return -1;
}
