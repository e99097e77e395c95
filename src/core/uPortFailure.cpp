#include "uPortFailure.h"

#include "LanyxK1.h"
#include "Vandrel.h"
#include "uAppConst.h"

bool IsOutOfResources(int32_t ACode) { return ACode == VDL_E_TOO_MANY_FILES || ACode == VDL_E_OUT_OF_MEMORY; }

bool IsAccessDenied(int32_t ACode) { return ACode == VDL_E_ACCESS_DENIED; }

int32_t NoFileLeftCode() { return VDL_E_TOO_MANY_FILES; }

std::string PortFailureText(int32_t ACode) {
  std::string text = ResultText(ACode);
  if (const std::string holders = ACode == VDL_E_PORT_BUSY ? VdlBusyHolders() : ""; !holders.empty())
    text += " " + FormatStr(LoadResString(rsPortHeldBy), holders);
  return text;
}
