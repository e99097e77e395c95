/*
 * Turns a failed open of a port into an error code and a text that tells the user what to do.
 * VdlOpenFailure sorts the errno into groups; two of them gather more facts first. A refused
 * access goes through VdlQueryAccess, which compares the device's group with those of the process
 * and of the account, and then VdlAccessDeniedText. A busy port goes through VdlFindHolders, which
 * searches /proc for the processes that lock or have open the device, and then VdlBusyText. What
 * cannot be found out leaves a field or list empty, and the text falls back to general advice.
 */
#include "vdlErrors.h"
#include "vdlAccess.h"

#include "Vandrel.h"
#include "vdlLog.h"
#include "vdlText.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// An unknown group is no error for getgrgid_r: it returns 0 and leaves pGroup null, so both are
// tested. The empty result makes VdlAccessDeniedText leave out the group.
std::string GroupName(gid_t AGid) {
  std::vector<char> aBuf(4096);
  group oGroup{};
  group* pGroup = nullptr;
  if (getgrgid_r(AGid, &oGroup, aBuf.data(), aBuf.size(), &pGroup) != 0 || !pGroup) return std::string();
  return pGroup->gr_name;
}

// Asks for the groups this process runs with, fixed at login, unlike AccountHasGroup. The
// effective group is tested apart because getgroups need not list it.
bool SessionHasGroup(gid_t AGid) {
  if (getegid() == AGid) return true;
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> aGroups(n);
  n = getgroups(n, aGroups.data());
  return n > 0 && std::find(aGroups.begin(), aGroups.begin() + n, AGid) != aGroups.begin() + n;
}

// Asks the user database, so a group joined after login counts here though the process does not
// have it yet.
bool AccountHasGroup(gid_t AGid) {
  std::vector<char> aBuf(4096);
  passwd oUser{};
  passwd* pUser = nullptr;
  if (getpwuid_r(geteuid(), &oUser, aBuf.data(), aBuf.size(), &pUser) != 0 || !pUser) return false;
  int n = 64;
  std::vector<gid_t> aGroups(n);
  // When the array is too small the call gives -1 and sets n to the size needed, hence one more
  // try. On success n is the number filled in, so the search stops there and not at the end of the
  // array.
  if (getgrouplist(pUser->pw_name, pUser->pw_gid, aGroups.data(), &n) < 0) {
    aGroups.resize(n);
    if (getgrouplist(pUser->pw_name, pUser->pw_gid, aGroups.data(), &n) < 0) return false;
  }
  return std::find(aGroups.begin(), aGroups.begin() + n, AGid) != aGroups.begin() + n;
}

// The mask drops the file type bits, so at most four digits remain: a character device's 020660
// gives "0660".
std::string OctalMode(unsigned AMode) {
  char aBuf[8];
  std::snprintf(aBuf, sizeof aBuf, "%04o", AMode & 07777);
  return aBuf;
}

bool IsNumber(const char* AText) {
  if (!*AText) return false;
  for (const char* p = AText; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// A process that ended meanwhile leaves the name empty, which VdlHoldersText shows as "?".
std::string ProgramName(const std::string& AProcDir) {
  std::ifstream oFile(AProcDir + "/comm");
  std::string sName;
  std::getline(oFile, sName);
  return sName;
}

// The numeric names in a folder of /proc; a folder that cannot be read (a
// process that ended, one of another user) gives what was read of it.
std::vector<std::string> NumberNames(const std::string& ADir) {
  std::vector<std::string> aNames;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(ADir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string sName = it->path().filename().string();
    if (IsNumber(sName.c_str())) aNames.push_back(std::move(sName));
  }
  return aNames;
}

// How many descriptors of other processes a search for holders looks at, at
// most: a few hundred processes with their descriptors, well under a second.
constexpr size_t kMaxHolderEntries = 20000;

// AFdDir holds a descriptor of the device ADevice; AVBudget counts the entries looked at.
bool HoldsDevice(const std::string& AFdDir, dev_t ADevice, size_t& VBudget) {
  for (const std::string& sFd : NumberNames(AFdDir)) {
    if (VBudget == 0) return false;
    --VBudget;
    struct stat oStat {};
    // stat follows the link in /proc to the open file itself. Comparing st_rdev matches the device
    // whatever path it was opened by.
    if (stat((AFdDir + "/" + sFd).c_str(), &oStat) == 0 && S_ISCHR(oStat.st_mode) && oStat.st_rdev == ADevice)
      return true;
  }
  return false;
}

// The pids of the locks in ALocks (the text of /proc/locks) on the file
// ADevice:AInode: "1: FLOCK  ADVISORY  WRITE 812 00:05:1045 0 EOF"; the
// waiters ("1: -> FLOCK ...") hold nothing.
std::vector<int> LockHolders(std::istream& ALocks, dev_t ADevice, ino_t AInode) {
  std::vector<int> aPids;
  std::string sLine;
  for (size_t n = 0; n < kMaxHolderEntries && std::getline(ALocks, sLine); ++n) {
    std::istringstream oLine(sLine);
    std::string sNumber, sKind, sMode, sAccess, sFile;
    int nPid = 0;
    // A waiter has "->" as its second word and is skipped before the other fields are read. A line
    // with too few fields is skipped too.
    if (!(oLine >> sNumber >> sKind) || sKind == "->" || !(oLine >> sMode >> sAccess >> nPid >> sFile)) continue;
    unsigned nMajor = 0, nMinor = 0;
    unsigned long long nInode = 0;
    // Major and minor are hexadecimal, the inode decimal: "00:05:1045" gives 0, 5 and 1045. A lock
    // without an owning process has no positive pid and is left out.
    if (std::sscanf(sFile.c_str(), "%x:%x:%llu", &nMajor, &nMinor, &nInode) == 3 && nMajor == major(ADevice) &&
        nMinor == minor(ADevice) && nInode == AInode && nPid > 0)
      aPids.push_back(nPid);
  }
  return aPids;
}

}  // namespace

// The errno is a parameter because the calls made here can change the global one. Each path
// records its text through VdlFail and returns that result.
int32_t VdlOpenFailure(const std::string& APath, int AErrno) {
  std::string sText = "Cannot open " + APath + ": " + VdlSysText(AErrno) + ".";
  switch (AErrno) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
    case ENAMETOOLONG: return VdlFail(VDL_E_PORT_NOT_EXIST, sText);
    case EACCES:
    case EPERM:
    case EROFS: return VdlFail(VDL_E_ACCESS_DENIED, VdlAccessDeniedText(VdlQueryAccess(APath, AErrno)));
    case EBUSY:
    case EWOULDBLOCK: {
      // One search serves both uses: the plain list for VdlSetBusyHolders and the sentence for the
      // user, which also marks this program's own pid.
      const std::vector<TVdlHolder> aHolders = VdlFindHolders(APath, "/proc");
      VdlSetBusyHolders(VdlHoldersText(aHolders, false));
      return VdlFail(VDL_E_PORT_BUSY, VdlBusyText(APath, aHolders));
    }
    case EMFILE:
    case ENFILE: return VdlFail(VDL_E_TOO_MANY_FILES, sText);
    case ENOMEM:
    case ENOSPC: return VdlFail(VDL_E_OUT_OF_MEMORY, sText);
    case ENOTTY:
    case EINVAL: return VdlFail(VDL_E_PORT_CONFIG, sText);
    default: return VdlFail(VDL_E_PORT_IO, sText);
  }
}

TVdlAccessInfo VdlQueryAccess(const std::string& APath, int AErrno) {
  TVdlAccessInfo oInfo;
  oInfo.m_sPath = APath;
  oInfo.m_sSysText = VdlSysText(AErrno);
  struct stat oStat {};
  // Without a stat the group name is not filled in, so the text gives only the general advice.
  if (stat(APath.c_str(), &oStat) != 0) return oInfo;
  oInfo.m_nMode = oStat.st_mode & 07777;
  oInfo.m_fRootGroup = oStat.st_gid == 0;
  oInfo.m_sGroup = GroupName(oStat.st_gid);
  // The session is asked first, so AccountOnly means precisely that the account has the group and
  // this process does not.
  oInfo.m_nMembership = SessionHasGroup(oStat.st_gid)   ? TVdlMembership::Session
                        : AccountHasGroup(oStat.st_gid) ? TVdlMembership::AccountOnly
                                                        : TVdlMembership::None;
  return oInfo;
}

std::string VdlAccessDeniedText(const TVdlAccessInfo& AInfo) {
  std::string sText = "Cannot open " + AInfo.m_sPath + ": " + AInfo.m_sSysText + ".";
  if (AInfo.m_sGroup.empty()) return sText + " Ask your administrator for read and write access to the device.";
  sText += " The device belongs to group \"" + AInfo.m_sGroup + "\" (mode " + OctalMode(AInfo.m_nMode) + ")";
  // Only None leaves the switch and reaches the advice to join a group; a member gets advice of
  // another kind and returns here.
  switch (AInfo.m_nMembership) {
    case TVdlMembership::None: sText += ", and you are not a member of it."; break;
    case TVdlMembership::AccountOnly:
      return sText +
             "; your account is a member of it, but this session started before it joined. "
             "Log out and log in again.";
    case TVdlMembership::Session:
      sText += ", and you are a member of it";
      // Both bits are needed: mode 0640 leaves 040 and leads to the chmod advice, while 0660
      // leaves 060, so something other than the mode refused.
      if ((AInfo.m_nMode & 060) != 060)
        return sText +
               ", but the group may not read and write the device. Ask your administrator to allow it "
               "(chmod g+rw " +
               AInfo.m_sPath + ", or a udev rule).";
      return sText +
             ", but the system refused access all the same. "
             "Ask your administrator to check the device's access rules.";
  }
  // Joining root is no fix: the device should go to the serial-port group.
  if (AInfo.m_fRootGroup)
    return sText +
           " Ask your administrator to give it to the group \"dialout\" (a udev rule), then join that "
           "group (sudo usermod -aG dialout $USER) and log in again.";
  return sText + " Join that group (sudo usermod -aG " + AInfo.m_sGroup + " $USER) and log in again.";
}

// Gives the holders sorted by pid, one entry per process even if it both locks the device and has
// it open. A path that is no character device gives an empty list.
std::vector<TVdlHolder> VdlFindHolders(const std::string& APath, const std::string& AProcRoot) {
  std::vector<TVdlHolder> aHolders;
  struct stat oDevice {};
  if (stat(APath.c_str(), &oDevice) != 0 || !S_ISCHR(oDevice.st_mode)) return aHolders;
  auto add = [&](int APid) {
    if (std::none_of(aHolders.begin(), aHolders.end(), [&](const TVdlHolder& H) { return H.m_nPid == APid; }))
      aHolders.push_back(TVdlHolder{APid, ProgramName(AProcRoot + "/" + std::to_string(APid))});
  };
  // The lock table also names processes of other users, whose fd folders usually cannot be read.
  // Locks are matched by the node's own file system and inode (st_dev, st_ino), descriptors by the
  // device number (st_rdev).
  std::ifstream oLocks(AProcRoot + "/locks");
  for (int nPid : LockHolders(oLocks, oDevice.st_dev, oDevice.st_ino)) add(nPid);
  // One budget for all processes together: when it runs out the search ends with the holders found
  // so far.
  size_t nBudget = kMaxHolderEntries;
  for (const std::string& sPid : NumberNames(AProcRoot)) {
    if (nBudget == 0) break;
    if (HoldsDevice(AProcRoot + "/" + sPid + "/fd", oDevice.st_rdev, nBudget)) add(std::atoi(sPid.c_str()));
  }
  std::sort(aHolders.begin(), aHolders.end(),
            [](const TVdlHolder& A, const TVdlHolder& B) { return A.m_nPid < B.m_nPid; });
  return aHolders;
}

// Pid 12 named "foo" and a nameless pid 15 give "foo (pid 12), ? (pid 15)"; with AMarkOwn the own
// process ends in ", this program)".
std::string VdlHoldersText(const std::vector<TVdlHolder>& AHolders, bool AMarkOwn) {
  std::string sText;
  for (const TVdlHolder& oHolder : AHolders)
    sText += (sText.empty() ? "" : ", ") + (oHolder.m_sName.empty() ? std::string("?") : oHolder.m_sName) + " (pid " +
             std::to_string(oHolder.m_nPid) + (AMarkOwn && oHolder.m_nPid == getpid() ? ", this program)" : ")");
  return sText;
}

std::string VdlBusyText(const std::string& APath, const std::vector<TVdlHolder>& AHolders) {
  std::string sText = "The port " + APath + " is in use by another program";
  // An empty list means only that no holder was found, for example because its descriptors are
  // hidden from this user.
  if (AHolders.empty())
    return sText +
           " (often ModemManager or brltty, which take USB serial adapters). "
           "Close that program, or stop it.";
  return sText + ": " + VdlHoldersText(AHolders, true) + ". Close that program, or stop it.";
}
