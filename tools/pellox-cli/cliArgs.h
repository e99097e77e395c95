#pragma once
// The command line of pellox-cli: options may stand anywhere; the first
// other word is the command, the rest are its arguments. The commands are
// one table, from which the parsing, the usage and the dispatch are made.

#include <string>
#include <vector>

#include "cliReport.h"

struct TCliArgs;
struct TCliContext;

// A command: its name; its arguments as the usage shows them, which also
// give their number (a word is one argument, a group in brackets may be left
// out and "..." in it repeats, an option in brackets is none: "PORT [-o
// FILE.rcf]", "FILE.rcf [PORT...|auto]"); its line of the usage; and what
// runs it on the parsed line. m_fPorts: it works on ports, so that the port
// library starts before it.
struct TCliCommand {
  const char* m_sName;
  const char* m_sArgs;
  const char* m_sHelp;
  TCliReport (*m_pRun)(TCliContext& AContext, const TCliArgs& AArgs);
  bool m_fPorts = true;
};

struct TCliArgs {
  const TCliCommand* m_pCommand = nullptr;  // none with --help or --version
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
