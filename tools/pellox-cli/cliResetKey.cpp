#include "cliResetKey.h"

#include "cliSetKey.h"

TCliReport CmdResetKey(TCliContext& C, const std::string& APort) { return WriteCodeKey(C, APort, TMifKey{}, 0); }
