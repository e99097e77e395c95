#pragma once
// pellox-cli check-update: the newest version and its package address, or
// "No updates.", without installing anything.

#include "cliReport.h"
#include "uUpdateModule.h"

// The check with ASettings. A network or manifest error is raised as
// Exception (exit status 1).
TCliReport CmdCheckUpdate(const TUpdateSettings& ASettings);
// The check with the build's settings and the update module beside the
// program (a build tree), else in the installation's program folder.
TCliReport CmdCheckUpdate();
