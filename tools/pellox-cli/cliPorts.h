#pragma once
// ports: the Port menu's list, one port per line; a USB adapter's line goes
// on with its description. The JSON holds "ports" and "devices".

#include "cliContext.h"

TCliReport CmdPorts(TCliContext& AContext);
