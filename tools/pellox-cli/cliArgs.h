#pragma once
// The command line of pellox-cli: options may stand anywhere; the first
// other word is the command, the rest are its arguments.

#include <string>
#include <vector>

#include "cliReport.h"

struct TCliArgs {
  std::string m_sCommand;
  std::vector<std::string> m_aArgs;
  std::string m_sOutput;  // read -o FILE
  bool m_fTwoStopBits = true;
  bool m_fJson = false;
  bool m_fKeys = false;     // apply --keys
  bool m_fCodeKey = false;  // apply --code-key
  // write-keys, apply --keys, apply --code-key: the transport key alone is written too
  bool m_fTransportKeys = false;
  bool m_fVerify = false;  // read back what is written
  std::string m_sLog;      // the port library's debug log
  std::string m_sLang;     // an interface language file
  bool m_fHelp = false;
  bool m_fVersion = false;
};

// Raises ECliUsage for an unknown option or command, a missing option value
// or a wrong number of arguments. --help and --version need no command.
TCliArgs ParseCliArgs(const std::vector<std::string>& AArgs);
// The value of --lang in a line that may not parse as a whole; empty without one.
std::string LangOption(const std::vector<std::string>& AArgs);
// The usage; AShippedLanguages: the language files that come with the
// program, listed for --lang (and its completion).
std::string CliUsage(const std::vector<std::string>& AShippedLanguages = {});
