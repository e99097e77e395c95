#pragma once
// Why a port may not be opened or is busy on Linux: the device's group and
// this user's place in it, the processes that hold it. Plain functions of
// what the system told, so that tests can feed them.

#include <string>
#include <vector>

enum class TVdlMembership {
  None,         // the user is not in the device's group
  AccountOnly,  // the account is, but this session started before it joined
  Session,      // this process has the group
};

struct TVdlAccessInfo {
  std::string m_sPath;
  std::string m_sSysText;  // the system's message
  std::string m_sGroup;    // the device's group, empty when unknown
  bool m_fRootGroup = false;
  TVdlMembership m_nMembership = TVdlMembership::None;
  unsigned m_nMode = 0;  // permission bits of the device
};

// Looks up the device's group and this user's place in it.
TVdlAccessInfo VdlQueryAccess(const std::string& APath, int AErrno);
std::string VdlAccessDeniedText(const TVdlAccessInfo& AInfo);

struct TVdlHolder {
  int m_nPid = 0;
  std::string m_sName;  // the program name of /proc/<pid>/comm
};

// The processes that hold APath's device, from AProcRoot ("/proc"): those
// with a lock on it (AProcRoot/locks, which every user may read) and those
// with an open descriptor of it whose descriptors this user may see. The
// search reads a bounded number of entries, so that a machine with very many
// processes does not hold up the message.
std::vector<TVdlHolder> VdlFindHolders(const std::string& APath, const std::string& AProcRoot);
// "name (pid N), ..." of the holders, "?" for a name that is not known;
// AMarkOwn: "(pid N, this program)" for this process.
std::string VdlHoldersText(const std::vector<TVdlHolder>& AHolders, bool AMarkOwn);
std::string VdlBusyText(const std::string& APath, const std::vector<TVdlHolder>& AHolders);
