/*
 * Lists the machine's serial ports by joining two views: the tty entries of sysfs and the
 * character devices of the device folder. VdlScanSystemPorts does the work on the folders it is
 * given, and marks ports whose USB ids are in the table. VdlListSystemPorts calls it below
 * VdlPortRoot, VdlIsReaderPort with the plain system folders.
 */
#include "vdlPortList.h"

#include "vdlUsbPorts.h"

#include "vdlUsbPorts.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* VDL_SYS_TTY = "/sys/class/tty";
constexpr const char* VDL_DEV_DIR = "/dev";

bool Exists(const std::string& APath) {
  struct stat oStat {};
  return stat(APath.c_str(), &oStat) == 0;
}

// Serial-core ports report the UART type; 0 is a port slot without hardware,
// the phantom /dev/ttyS* of every PC.
bool HasNoUart(const std::string& ATtyDir) {
  // A port without a "type" attribute, or with one that cannot be read, is kept; text that is no
  // number counts as 0.
  std::string sType;
  return VdlReadAttribute(ATtyDir + "/type", sType) && std::strtol(sType.c_str(), nullptr, 10) == 0;
}

}  // namespace

std::vector<TVdlSystemPort> VdlScanSystemPorts(const std::string& ASysClassTty, const std::string& ADevDir,
                                               const std::vector<TVdlUsbId>& AUsbIds) {
  std::vector<TVdlSystemPort> aPorts;
  DIR* pDir = opendir(ASysClassTty.c_str());
  if (!pDir) return aPorts;
  while (dirent* pEntry = readdir(pDir)) {
    const std::string sName = pEntry->d_name;
    if (sName.empty() || sName[0] == '.') continue;
    const std::string sTtyDir = ASysClassTty + "/" + sName;
    // Virtual ttys (consoles, ptys, tty0...) have no device behind them.
    if (!Exists(sTtyDir + "/device") || HasNoUart(sTtyDir)) continue;
    struct stat oNode {};
    const std::string sNode = ADevDir + "/" + sName;
    // An entry of sysfs without its node could not be opened, so it is not listed.
    if (stat(sNode.c_str(), &oNode) != 0 || !S_ISCHR(oNode.st_mode)) continue;
    const std::optional<TVdlUsbAdapter> oAdapter = VdlReadUsbAdapter(sTtyDir);
    // A port that is not on USB is still listed, with false as its mark.
    aPorts.push_back(TVdlSystemPort{sNode, oAdapter && VdlInUsbTable(oAdapter->m_oId, AUsbIds)});
  }
  closedir(pDir);
  // readdir gives no useful order.
  std::sort(aPorts.begin(), aPorts.end(),
            [](const TVdlSystemPort& A, const TVdlSystemPort& B) { return VdlNaturalLess(A.m_sPath, B.m_sPath); });
  return aPorts;
}

const char VDL_EXTRA_PORTS_SEPARATOR = ':';

bool VdlPortExists(const std::string& APath) { return Exists(APath); }

std::vector<TVdlSystemPort> VdlListSystemPorts() {
  const std::string sRoot = VdlPortRoot();
  return VdlScanSystemPorts(sRoot + VDL_SYS_TTY, sRoot + VDL_DEV_DIR, VdlUsbIds());
}

std::string VdlOpenPathOf(const std::string& AName) { return VdlPortOpenPath(VdlPortRoot(), AName); }

// True for a configured extra port, compared as plain text, or for a matched system port.
bool VdlIsReaderPort(const std::string& APath) {
  std::error_code oError;
  // Compares the files and not the names, so a link to a node counts as that node. An error, such
  // as a missing path, gives false instead of an exception.
  auto same = [&](const std::string& AOther) { return std::filesystem::equivalent(APath, AOther, oError); };
  const std::vector<std::string> aExtras = VdlExtraPorts();
  if (std::find(aExtras.begin(), aExtras.end(), APath) != aExtras.end()) return true;
  const std::vector<TVdlSystemPort> aSystem = VdlScanSystemPorts(VDL_SYS_TTY, VDL_DEV_DIR, VdlUsbIds());
  return std::any_of(aSystem.begin(), aSystem.end(),
                     [&](const TVdlSystemPort& APort) { return APort.m_fMatched && same(APort.m_sPath); });
}
