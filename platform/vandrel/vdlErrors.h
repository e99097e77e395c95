#pragma once
// Error codes with texts: each failure records the text of its code for the
// thread whose call failed, which VDL_GetErrorText gives back on that thread
// until its next failure with the same code.

#include <cstdint>
#include <string>

// Records AText as this thread's text of ACode, logs it and gives ACode back.
int32_t VdlFail(int32_t ACode, const std::string& AText);
// The same for a failure met again (a port whose line failed before): the
// text is recorded for this thread, the log has it already.
int32_t VdlFailAgain(int32_t ACode, const std::string& AText);
// This thread's last text of ACode, else its general text; empty for unknown codes.
std::string VdlErrorText(int32_t ACode);

// The open of a port failed with the system's error AError (errno on Linux,
// GetLastError on Windows): the code, with its text recorded.
int32_t VdlOpenFailure(const std::string& APath, int AError);
// The holders that VdlBusyHolders gives this thread, set by its last busy failure.
void VdlSetBusyHolders(const std::string& AHolders);
