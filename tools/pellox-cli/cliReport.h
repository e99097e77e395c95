#pragma once
// What a command hands back to be printed: its text for people and its JSON
// object for programs, both made by the command, which knows how it is
// shown; and how the run ends when the command reports its failures instead
// of raising them. The failures it raises: ECliUsage and EFileError (exit
// status 2), ENoReader (3), another Exception (1).

#include <string>

#include <nlohmann/json.hpp>

#include "uErrors.h"

enum TCliOutcome : int { co_Done, co_Failed, co_NoReader };

struct TCliReport {
  std::string m_sText;                                // standard output without --json
  nlohmann::json m_oJson = nlohmann::json::object();  // standard output with --json, on one line
  TCliOutcome m_nOutcome = co_Done;
};

// A command line that does not fit the usage, or a value that a command refuses.
class ECliUsage : public Exception {
  using Exception::Exception;
};

// No reader answered a search of all ports.
class ENoReader : public Exception {
  using Exception::Exception;
};
