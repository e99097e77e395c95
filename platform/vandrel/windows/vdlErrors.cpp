#include "vdlErrors.h"

#include "Vandrel.h"
#include "vdlWin32.h"

int32_t VdlOpenFailure(const std::string& APath, int AError) {
  const DWORD nError = static_cast<DWORD>(AError);
  const std::string sText = "Cannot open " + APath + ": " + VdlWin32Text(nError) + ".";
  switch (nError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_FILENAME_EXCED_RANGE: return VdlFail(VDL_E_PORT_NOT_EXIST, sText);
    // A COM port that another program opened is refused with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      // Windows does not tell which program holds a COM port.
      VdlSetBusyHolders("");
      return VdlFail(VDL_E_PORT_BUSY,
                     "The port " + APath + " is in use by another program. Close that program, or stop it.");
    case ERROR_TOO_MANY_OPEN_FILES: return VdlFail(VDL_E_TOO_MANY_FILES, sText);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES: return VdlFail(VDL_E_OUT_OF_MEMORY, sText);
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return VdlFail(VDL_E_PORT_CONFIG, sText);
    default: return VdlFail(VDL_E_PORT_IO, sText);
  }
}
