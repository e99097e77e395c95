// The texts of failures, kept per thread, and the general texts of the codes.
#include "vdlErrors.h"

#include "Vandrel.h"
#include "vdlLog.h"
#include "vdlText.h"

#include <map>

namespace {

// The texts of this thread's failures, one per code: a text belongs to the
// call that failed, so a failure with the same code on another thread (a
// second adapter unplugged at once) cannot put its port into this message.
std::map<int32_t, std::string>& ThreadTexts() {
  thread_local std::map<int32_t, std::string> t_aTexts;
  return t_aTexts;
}

// The holders of the port of this thread's last busy failure.
std::string& BusyHolders() {
  thread_local std::string t_sHolders;
  return t_sHolders;
}

const char* GeneralText(int32_t ACode) {
  switch (ACode) {
    case VDL_E_PORT_NOT_EXIST: return "The port does not exist.";
    case VDL_E_PORT_BUSY: return "The port is in use by another program.";
    case VDL_E_PORT_IO: return "The port stopped working: the adapter was unplugged or the line hung up.";
    case VDL_E_PORT_CONFIG: return "The port does not accept the line settings.";
    case VDL_E_OUT_OF_MEMORY: return "Out of memory.";
    case VDL_E_TOO_MANY_FILES: return "No more files can be opened: the limit of open files is reached.";
    case VDL_E_ACCESS_DENIED: return "Permission to use the port was denied.";
    case VDL_E_NET_CONNECT: return "Cannot connect to the network port.";
    case VDL_E_NET_PROTOCOL: return "The network port's server does not work as an RFC 2217 server.";
    case VDL_E_INVALID_ARG: return "Invalid argument.";
    case VDL_E_INVALID_HANDLE: return "Invalid handle.";
    case VDL_E_FAIL: return "The operation failed.";
    default: return "";
  }
}

}  // namespace

// Returns the code, so a caller can record, log and return a failure in one statement.
int32_t VdlFail(int32_t ACode, const std::string& AText) {
  VdlFailAgain(ACode, AText);
  VdlLog(VDL_LOG_ERROR, "error " + VdlHexCode(ACode) + ": " + AText);
  return ACode;
}

// Stores the text without logging it, so that meeting the same failure repeatedly does not fill
// the log. A later text for the same code replaces the earlier one on this thread.
int32_t VdlFailAgain(int32_t ACode, const std::string& AText) {
  ThreadTexts()[ACode] = AText;
  return ACode;
}

std::string VdlErrorText(int32_t ACode) {
  const std::map<int32_t, std::string>& aTexts = ThreadTexts();
  auto it = aTexts.find(ACode);
  return it != aTexts.end() ? it->second : GeneralText(ACode);
}

void VdlSetBusyHolders(const std::string& AHolders) { BusyHolders() = AHolders; }

std::string VdlBusyHolders() { return BusyHolders(); }
