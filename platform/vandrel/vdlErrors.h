#pragma once
// Error codes with texts: each failure records the text of its code for the
// thread whose call failed, which VDL_GetErrorText gives back on that thread
// until its next failure with the same code.
// The builders of the texts for a refused and a busy port are plain
// functions of what the system told, so that tests can feed them.

#include <string>
#include <vector>

#include <cstdint>

// Records AText as this thread's text of ACode, logs it and gives ACode back.
int32_t VdlFail(int32_t ACode, const std::string& AText);
// The same for a failure met again (a port whose line failed before): the
// text is recorded for this thread, the log has it already.
int32_t VdlFailAgain(int32_t ACode, const std::string& AText);
// This thread's last text of ACode, else its general text; empty for unknown codes.
std::string VdlErrorText(int32_t ACode);

// The open of a port failed with errno AErrno: the code, with its text recorded.
int32_t VdlOpenFailure(const std::string& APath, int AErrno);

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
