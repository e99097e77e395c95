#include "vdlUsbPorts.h"

#include "VandrelUsb.h"
#include "vdlErrors.h"
#include "vdlText.h"

#include "osFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <iterator>
#include <map>
#include <string_view>

namespace {

constexpr const char* VDL_ROOT_VAR = "PELLOX_PORT_ROOT";
constexpr const char* VDL_SYS_TTY = "/sys/class/tty";
constexpr const char* VDL_BY_ID_DIR = "/dev/serial/by-id";
constexpr int VDL_USB_DEPTH = 8;  // from the tty's device up to its USB device

std::string FirstLine(const std::string& APath) {
  std::string sLine;
  return VdlReadAttribute(APath, sLine) ? sLine : std::string();
}

bool ReadHex16(const std::string& APath, uint16_t& VValue) {
  const std::string sLine = FirstLine(APath);
  char* pEnd = nullptr;
  const unsigned long n = std::strtoul(sLine.c_str(), &pEnd, 16);
  if (sLine.empty() || *pEnd != 0 || n > 0xFFFF) return false;
  VValue = static_cast<uint16_t>(n);
  return true;
}

bool Exists(const std::string& APath) {
  struct stat oStat {};
  return stat(APath.c_str(), &oStat) == 0;
}

std::string RealPath(const std::string& APath) {
  char* pReal = realpath(APath.c_str(), nullptr);
  if (!pReal) return {};
  std::string s = pReal;
  free(pReal);
  return s;
}

// udev's rule for names in links: runs of white space become one "_", and
// every byte but letters, digits, "#+-.:=@_" and those of UTF-8 sequences
// too; so a string of the device never makes a path of its own.
std::string UdevSafe(const std::string& AText) {
  std::string s;
  bool fSpace = false;
  for (unsigned char c : AText) {
    if (c == ' ' || c == '\t' || c == '\n') {
      fSpace = !s.empty();
      continue;
    }
    if (fSpace) s += '_';
    fSpace = false;
    const bool fKept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 ||
                       std::string_view("#+-.:=@_").find(static_cast<char>(c)) != std::string_view::npos;
    s += fKept ? static_cast<char>(c) : '_';
  }
  return s;
}

std::string Hex4(uint16_t AValue) {
  char aBuf[8];
  std::snprintf(aBuf, sizeof aBuf, "%04x", AValue);
  return aBuf;
}

// udev leaves out a serial string that is not plain printable ASCII.
bool UsableSerial(const std::string& ASerial) {
  for (unsigned char c : ASerial)
    if (c < 0x20 || c > 0x7F || c == ',') return false;
  return !ASerial.empty();
}

}  // namespace

bool VdlReadAttribute(const std::string& APath, std::string& VLine) {
  constexpr size_t VDL_PAGE = 4096;
  // Only a regular file is opened at all: opening a device may do something.
  struct stat oStat {};
  if (stat(APath.c_str(), &oStat) != 0 || !S_ISREG(oStat.st_mode)) return false;
  TOsFd fd(::open(APath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd || fstat(fd.Get(), &oStat) != 0 || !S_ISREG(oStat.st_mode)) return false;
  char aBuf[VDL_PAGE];
  size_t nGot = 0;
  while (nGot < sizeof aBuf) {
    const ssize_t n = ::read(fd.Get(), aBuf + nGot, sizeof aBuf - nGot);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    nGot += static_cast<size_t>(n);
  }
  VLine.assign(aBuf, std::find_if(aBuf, aBuf + nGot, [](char c) { return c == '\n' || c == '\0'; }));
  while (!VLine.empty() && (VLine.back() == ' ' || VLine.back() == '\t' || VLine.back() == '\r')) VLine.pop_back();
  return true;
}

std::string VdlPortRoot() {
  const char* p = std::getenv(VDL_ROOT_VAR);
  std::string s = p ? p : "";
  while (!s.empty() && s.back() == '/') s.pop_back();
  if (s.empty()) return s;
  // A tree that another user could have laid (or could change) is not taken
  // for this user's devices: the folder must be this user's or root's, and
  // writable by no one else.
  struct stat oStat {};
  if (lstat(s.c_str(), &oStat) != 0 || !S_ISDIR(oStat.st_mode) || (oStat.st_uid != geteuid() && oStat.st_uid != 0) ||
      (oStat.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return {};
  return s;
}

std::optional<TVdlUsbAdapter> VdlReadUsbAdapter(const std::string& ATtyDir) {
  std::string sDir = RealPath(ATtyDir + "/device");
  if (sDir.empty()) return std::nullopt;
  TVdlUsbAdapter oAdapter;
  oAdapter.m_sPort = FirstLine(sDir + "/port_number");
  bool fInterface = false;
  for (int i = 0; i < VDL_USB_DEPTH && sDir.size() > 1; ++i) {
    if (!fInterface && Exists(sDir + "/bInterfaceNumber")) {
      oAdapter.m_sInterface = FirstLine(sDir + "/bInterfaceNumber");
      fInterface = true;
    }
    if (ReadHex16(sDir + "/idVendor", oAdapter.m_oId.m_nVendor) &&
        ReadHex16(sDir + "/idProduct", oAdapter.m_oId.m_nProduct)) {
      oAdapter.m_sManufacturer = FirstLine(sDir + "/manufacturer");
      oAdapter.m_sProduct = FirstLine(sDir + "/product");
      oAdapter.m_sSerial = FirstLine(sDir + "/serial");
      return oAdapter;
    }
    sDir.erase(sDir.find_last_of('/'));
  }
  return std::nullopt;
}

std::string VdlByIdName(const TVdlUsbAdapter& A) {
  const std::string sVendor = UdevSafe(A.m_sManufacturer);
  const std::string sModel = UdevSafe(A.m_sProduct);
  std::string s = "usb-" + (sVendor.empty() ? Hex4(A.m_oId.m_nVendor) : sVendor) + "_" +
                  (sModel.empty() ? Hex4(A.m_oId.m_nProduct) : sModel);
  if (UsableSerial(A.m_sSerial)) s += "_" + UdevSafe(A.m_sSerial);
  s += "-if" + UdevSafe(A.m_sInterface);
  if (!A.m_sPort.empty()) s += "-port" + UdevSafe(A.m_sPort);
  return s;
}

namespace {

// udev's links, by the node they lead to.
std::map<std::string, std::string> ByIdLinks(const std::string& ARoot) {
  std::map<std::string, std::string> aLinks;
  const std::string sByIdDir = ARoot + VDL_BY_ID_DIR;
  if (DIR* pDir = opendir(sByIdDir.c_str())) {
    while (dirent* pEntry = readdir(pDir)) {
      if (pEntry->d_name[0] == '.') continue;
      const std::string sLink = sByIdDir + "/" + pEntry->d_name;
      const std::string sReal = RealPath(sLink);
      if (sReal.empty()) continue;
      // Of two links to one node the first in name order, whatever the folder's order.
      auto [it, fNew] = aLinks.emplace(sReal, sLink);
      if (!fNew && sLink < it->second) it->second = sLink;
    }
    closedir(pDir);
  }
  return aLinks;
}

// The port of the tty named ATty (ttyUSB0), when it is a USB adapter's.
std::optional<TVdlUsbPort> ReadUsbPort(const std::string& ARoot, const std::string& ATty,
                                       const std::map<std::string, std::string>& ALinks) {
  std::optional<TVdlUsbAdapter> oAdapter = VdlReadUsbAdapter(ARoot + VDL_SYS_TTY + "/" + ATty);
  const std::string sNode = ARoot + "/dev/" + ATty;
  const std::string sReal = RealPath(sNode);
  if (!oAdapter || sReal.empty()) return std::nullopt;
  const auto it = ALinks.find(sReal);
  return TVdlUsbPort{sNode, it != ALinks.end() ? it->second : ARoot + VDL_BY_ID_DIR + "/" + VdlByIdName(*oAdapter),
                     *oAdapter};
}

}  // namespace

std::vector<TVdlUsbPort> VdlScanUsbPorts(const std::string& ARoot) {
  const std::map<std::string, std::string> aLinks = ByIdLinks(ARoot);
  std::vector<TVdlUsbPort> aPorts;
  const std::string sTtyDir = ARoot + VDL_SYS_TTY;
  DIR* pDir = opendir(sTtyDir.c_str());
  if (!pDir) return aPorts;
  while (dirent* pEntry = readdir(pDir)) {
    if (pEntry->d_name[0] == '.') continue;
    if (std::optional<TVdlUsbPort> oPort = ReadUsbPort(ARoot, pEntry->d_name, aLinks)) aPorts.push_back(*oPort);
  }
  closedir(pDir);
  return aPorts;
}

std::optional<TVdlUsbPort> VdlFindUsbPort(const std::string& ARoot, const std::string& AName) {
  const std::string sReal = RealPath(AName);
  // A name that leads to a node of /dev is looked up by that node's tty alone:
  // every port of the list is described, and a scan of all ttys each time
  // costs more than the reader's answers. Only a by-id name whose link has
  // gone needs the scan.
  const std::string sDev = ARoot + "/dev/";
  if (!sReal.empty() && sReal.rfind(sDev, 0) == 0) {
    const std::string sTty = sReal.substr(sReal.find_last_of('/') + 1);
    if (sReal.size() != sDev.size() + sTty.size()) return std::nullopt;  // in a folder of /dev: no tty of its own
    return ReadUsbPort(ARoot, sTty, ByIdLinks(ARoot));
  }
  for (TVdlUsbPort& oPort : VdlScanUsbPorts(ARoot))
    if (AName == oPort.m_sNode || AName == oPort.m_sById || (!sReal.empty() && sReal == RealPath(oPort.m_sNode)))
      return std::move(oPort);
  return std::nullopt;
}

std::string VdlPortOpenPath(const std::string& ARoot, const std::string& AName) {
  if (AName.rfind(ARoot + VDL_BY_ID_DIR + "/", 0) != 0 || Exists(AName)) return AName;
  const std::optional<TVdlUsbPort> oPort = VdlFindUsbPort(ARoot, AName);
  return oPort ? oPort->m_sNode : AName;
}

int32_t VDL_GetPortUsbInfo(const char16_t* AName, TVdlUsbPortInfo* VInfo) {
  if (!AName || !*AName || !VInfo) return VdlFail(VDL_E_INVALID_ARG, "VDL_GetPortUsbInfo: no port name or record.");
  *VInfo = TVdlUsbPortInfo{};
  const std::optional<TVdlUsbPort> oPort = VdlFindUsbPort(VdlPortRoot(), VdlUtf16ToUtf8(AName));
  if (!oPort) return 1;
  const TVdlUsbAdapter& A = oPort->m_oAdapter;
  VInfo->m_nVendor = A.m_oId.m_nVendor;
  VInfo->m_nProduct = A.m_oId.m_nProduct;
  // A string too long for its field stays empty rather than cut.
  auto Put = [](const std::string& AText, auto& VField) { VdlUtf8ToUtf16(AText, VField, std::size(VField)); };
  Put(A.m_sManufacturer, VInfo->m_sManufacturer);
  Put(A.m_sProduct, VInfo->m_sProduct);
  Put(A.m_sSerial, VInfo->m_sSerial);
  Put(oPort->m_sNode, VInfo->m_sDevice);
  Put(oPort->m_sById, VInfo->m_sById);
  return 0;
}
