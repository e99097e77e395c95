#pragma once
// The port library as tests link it (target vandrel_fake, in place of
// vandrel): every call reaches the real library, and a test can count some
// calls or make some give a result of its choosing.

#include <cstdint>

// The VDL_Port_Clear calls since the start of the process.
int VdlFakeClearCount();

// While not 0, VDL_Initialize gives this result once the real one has run.
void VdlFakeForceInitResult(int32_t AResult);
// While not 0, VDL_GetVersion gives this version.
void VdlFakeForceVersion(uint32_t AVersion);
