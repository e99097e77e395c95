#pragma once
// Printing what a command hands back, or its failure, and the exit status of
// the run. The report's text goes to standard output as it is, or its JSON
// object on one line; a failure's message goes to standard error, and with
// --json also as {"error": MESSAGE} to standard output.

#include <functional>
#include <iosfwd>

#include "cliReport.h"

enum TCliExit : int { ce_Done = 0, ce_ReaderError = 1, ce_UsageError = 2, ce_NoReader = 3 };

// Runs ACommand and prints what it hands back on AOut (with AJson as JSON).
// The exit status: by the report's outcome (ce_UsageError when AOut cannot
// take it); for a failure ce_UsageError for ECliUsage and EFileError,
// ce_NoReader for ENoReader, ce_ReaderError for another Exception, and
// ce_UsageError for anything else (no memory, a broken assertion), which is
// never an abort.
int RunReported(bool AJson, std::ostream& AOut, std::ostream& AErr, const std::function<TCliReport()>& ACommand);
