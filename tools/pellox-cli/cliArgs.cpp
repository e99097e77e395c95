#include "cliArgs.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

#include "cliApply.h"
#include "cliCheckUpdate.h"
#include "cliContext.h"
#include "cliFind.h"
#include "cliInventory.h"
#include "cliPorts.h"
#include "cliProbe.h"
#include "cliRead.h"
#include "cliReset.h"
#include "cliResetKey.h"
#include "cliSetKey.h"
#include "cliShow.h"
#include "cliState.h"
#include "cliWrite.h"
#include "cliWriteKeys.h"
#include "uAppConst.h"

namespace {

using TArgs = const TCliArgs&;

// In the order of the usage.
const TCliCommand kCommands[] = {
    {"ports", "", "the present ports, one per line, in the Port menu's order; USB adapters described",
     [](TCliContext& C, TArgs) { return CmdPorts(C); }},
    {"find", "", "search all ports at once; prints port, model, firmware version",
     [](TCliContext& C, TArgs) { return CmdFind(C); }},
    {"probe", "PORT", "probe one port", [](TCliContext& C, TArgs A) { return CmdProbe(C, A.m_aArgs[0]); }},
    {"read", "PORT [-o FILE.rcf]", "read the configuration, optionally saving it as a document",
     [](TCliContext& C, TArgs A) { return CmdRead(C, A.m_aArgs[0], A.m_sOutput); }},
    {"write", "PORT FILE.rcf", "write the document's configuration as \"Write\" does",
     [](TCliContext& C, TArgs A) { return CmdWrite(C, A.m_aArgs[0], A.m_aArgs[1]); }},
    {"reset", "PORT", "factory settings", [](TCliContext& C, TArgs A) { return CmdReset(C, A.m_aArgs[0]); }},
    {"state", "PORT", "the reader's state with its text",
     [](TCliContext& C, TArgs A) { return CmdState(C, A.m_aArgs[0]); }},
    {"set-key", "PORT KEY BLOCK", "the code key (12 hex digits) and block, then the state",
     [](TCliContext& C, TArgs A) { return CmdSetKey(C, A.m_aArgs[0], A.m_aArgs[1], A.m_aArgs[2]); }},
    {"reset-key", "PORT", "back to UID reading", [](TCliContext& C, TArgs A) { return CmdResetKey(C, A.m_aArgs[0]); }},
    {"write-keys", "PORT FILE.rcf", "the document's 2 x 16 key table, A1..A16 then B1..B16",
     [](TCliContext& C, TArgs A) { return CmdWriteKeys(C, A.m_aArgs[0], A.m_aArgs[1], A.m_fTransportKeys); }},
    {"show", "FILE.rcf", "the document as the window shows it",
     [](TCliContext&, TArgs A) { return CmdShow(A.m_aArgs[0]); }, false},
    {"apply", "FILE.rcf [PORT...|auto]", "the configuration to every reader given or found, all at once",
     [](TCliContext& C, TArgs A) {
       return CmdApply(C, A.m_aArgs[0], {A.m_aArgs.begin() + 1, A.m_aArgs.end()}, A.m_fKeys, A.m_fCodeKey,
                       A.m_fTransportKeys);
     }},
    {"inventory", "[PORT...|auto]", "adapter, model, firmware, state and configuration of every reader, at once",
     [](TCliContext& C, TArgs A) { return CmdInventory(C, A.m_aArgs); }},
    {"check-update", "", "the newest published version and its package address, or \"No updates.\"",
     [](TCliContext&, TArgs) { return CmdCheckUpdate(); }, false},
};

const TCliCommand* FindCommand(const std::string& AName) {
  for (const TCliCommand& c : kCommands)
    if (AName == c.m_sName) return &c;
  return nullptr;
}

// How many arguments a command's syntax (TCliCommand::m_sArgs) takes, at
// least and at most.
struct TArgCount {
  size_t m_nMin = 0;
  size_t m_nMax = 0;
};

TArgCount CountArgs(std::string_view ASyntax) {
  constexpr size_t ANY = std::numeric_limits<size_t>::max();
  TArgCount n;
  for (size_t pos = ASyntax.find_first_not_of(' '); pos != std::string_view::npos;
       pos = ASyntax.find_first_not_of(' ', pos)) {
    if (ASyntax[pos] != '[') {
      ++n.m_nMin;
      if (n.m_nMax != ANY) ++n.m_nMax;
      pos = ASyntax.find(' ', pos);
      continue;
    }
    const size_t end = ASyntax.find(']', pos);
    const std::string_view group = ASyntax.substr(pos + 1, end - pos - 1);
    if (!group.starts_with('-') && n.m_nMax != ANY) n.m_nMax = group.find("...") != group.npos ? ANY : n.m_nMax + 1;
    pos = end == std::string_view::npos ? end : end + 1;
  }
  return n;
}

// "--log FILE" or "--log=FILE"; true when AArg is the option AName.
bool TakeValue(const std::string& AName, const std::vector<std::string>& AArgs, size_t& VIndex, std::string& VValue) {
  const std::string& a = AArgs[VIndex];
  if (a.compare(0, AName.size(), AName) != 0) return false;
  if (a.size() == AName.size()) {
    if (VIndex + 1 >= AArgs.size()) throw ECliUsage(FormatStr(LoadResString(rsCliOptionValue), AName));
    VValue = AArgs[++VIndex];
    return true;
  }
  if (a[AName.size()] != '=' || AName.size() == 2) return false;
  VValue = a.substr(AName.size() + 1);
  return true;
}

}  // namespace

TCliArgs ParseCliArgs(const std::vector<std::string>& AArgs) {
  TCliArgs r;
  std::vector<std::string> words;
  bool options = true;
  for (size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    // A negative number is an argument, not an option.
    if (!options || a.size() < 2 || a[0] != '-' || std::isdigit(static_cast<unsigned char>(a[1]))) {
      words.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--one-stop-bit") {
      r.m_fTwoStopBits = false;
    } else if (a == "--json") {
      r.m_fJson = true;
    } else if (a == "--keys") {
      r.m_fKeys = true;
    } else if (a == "--code-key") {
      r.m_fCodeKey = true;
    } else if (a == "--transport-keys") {
      r.m_fTransportKeys = true;
    } else if (a == "--verify") {
      r.m_fVerify = true;
    } else if (a == "--help" || a == "-h") {
      r.m_fHelp = true;
    } else if (a == "--version") {
      r.m_fVersion = true;
    } else if (!TakeValue("--log", AArgs, i, r.m_sLog) && !TakeValue("--lang", AArgs, i, r.m_sLang) &&
               !TakeValue("-o", AArgs, i, r.m_sOutput)) {
      throw ECliUsage(FormatStr(LoadResString(rsCliUnknownOption), a));
    }
  }
  if (r.m_fHelp || r.m_fVersion) return r;
  if (words.empty()) throw ECliUsage(LoadResString(rsCliNoCommand));
  r.m_sCommand = words.front();
  r.m_aArgs.assign(words.begin() + 1, words.end());
  const TCliCommand* c = FindCommand(r.m_sCommand);
  if (c == nullptr) throw ECliUsage(FormatStr(LoadResString(rsCliUnknownCommand), r.m_sCommand));
  r.m_pCommand = c;
  const TArgCount count = CountArgs(c->m_sArgs);
  if (r.m_aArgs.size() < count.m_nMin || r.m_aArgs.size() > count.m_nMax)
    throw ECliUsage(FormatStr(LoadResString(rsCliUsageLine),
                              std::string("pellox-cli ") + c->m_sName + (*c->m_sArgs ? " " : "") + c->m_sArgs));
  auto belongs = [](const char* AOption, const char* ACommands) {
    return ECliUsage(FormatStr(LoadResString(rsCliOptionBelongs), std::string(AOption), std::string(ACommands)));
  };
  if (!r.m_sOutput.empty() && r.m_sCommand != "read") throw belongs("-o", "read");
  if (r.m_fKeys && r.m_sCommand != "apply") throw belongs("--keys", "apply");
  if (r.m_fCodeKey && r.m_sCommand != "apply") throw belongs("--code-key", "apply");
  if (r.m_fTransportKeys && r.m_sCommand != "write-keys" && !(r.m_sCommand == "apply" && (r.m_fKeys || r.m_fCodeKey)))
    throw belongs("--transport-keys", "write-keys, apply --keys, apply --code-key");
  if (r.m_fVerify && r.m_sCommand != "write" && r.m_sCommand != "reset" && r.m_sCommand != "set-key" &&
      r.m_sCommand != "reset-key" && r.m_sCommand != "apply")
    throw belongs("--verify", "write, reset, set-key, reset-key, apply");
  return r;
}

namespace {

constexpr size_t HELP_WIDTH = 80;   // the columns of a terminal that --help must fit
constexpr size_t HELP_COLUMN = 28;  // where the descriptions of commands and options start

// AText broken at spaces into lines of at most AWidth columns, every line
// after the first indented by AIndent.
std::string WrapText(const std::string& AText, size_t AIndent, size_t AFirst, size_t AWidth = HELP_WIDTH) {
  std::string out;
  size_t column = AFirst, pos = 0;
  while (pos < AText.size()) {
    const size_t end = std::min(AText.find(' ', pos), AText.size());
    const std::string word = AText.substr(pos, end - pos);
    if (column > AFirst && column + 1 + word.size() > AWidth) {
      out += "\n" + std::string(AIndent, ' ');
      column = AIndent;
    } else if (column > AFirst) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    pos = end + 1;
  }
  return out + "\n";
}

// "  NAME ARGS   description", the description from HELP_COLUMN on (on the
// next line when the name reaches it) and wrapped there.
std::string HelpRow(const std::string& ALeft, const std::string& AHelp) {
  std::string row = "  " + ALeft;
  if (row.size() + 2 > HELP_COLUMN)
    row += "\n" + std::string(HELP_COLUMN, ' ');
  else
    row += std::string(HELP_COLUMN - row.size(), ' ');
  return row + WrapText(AHelp, HELP_COLUMN, HELP_COLUMN);
}

struct TOptionHelp {
  const char* m_sName;
  const char* m_sHelp;
};

const TOptionHelp kOptions[] = {
    {"--one-stop-bit", "one stop bit (two stop bits are the default)"},
    {"--json", "one JSON object on standard output"},
    {"--keys", "apply: the document's key table too"},
    {"--code-key", "apply: the document's code key and block too"},
    {"--transport-keys",
     "write-keys, apply --keys, apply --code-key: also a key table, or a code key, that holds only "
     "the transport key FF.FF.FF.FF.FF.FF, which is refused otherwise"},
    {"--verify", "read back what was written; a reader that did not keep it fails"},
    {"--log FILE", "write the port library's debug log to FILE"},
    {"--lang FILE.lng", "messages in the language of FILE.lng (default: the window's)"},
    {"--help", "this text"},
    {"--version", "the program's version"},
};

}  // namespace

std::string LangOption(const std::vector<std::string>& AArgs) {
  std::string lang;
  for (size_t i = 0; i < AArgs.size() && AArgs[i] != "--"; ++i) {
    if (AArgs[i] == "--lang" && i + 1 == AArgs.size()) break;  // without its value
    TakeValue("--lang", AArgs, i, lang);
  }
  return lang;
}

std::string CliUsage(const std::vector<std::string>& AShippedLanguages) {
  std::string s =
      "Usage: pellox-cli [options] COMMAND [ARGUMENTS]\n"
      "Configures card readers from the command line.\n\nCommands:\n";
  for (const TCliCommand& c : kCommands)
    s += HelpRow(std::string(c.m_sName) + (*c.m_sArgs ? " " : "") + c.m_sArgs, c.m_sHelp);
  s += "\n" +
       WrapText(
           "PORT is a serial device, rfc2217://HOST:PORT or socket://HOST:PORT (a serial device server such as "
           "ser2net), or \"auto\": all ports are searched for a reader first; apply and inventory without a "
           "PORT do the same for every reader found.",
           0, 0) +
       "\nOptions:\n";
  for (const TOptionHelp& o : kOptions) s += HelpRow(o.m_sName, o.m_sHelp);
  if (!AShippedLanguages.empty()) {
    s += "\nLanguage files for --lang that come with the program:\n";
    for (const std::string& file : AShippedLanguages) s += "  " + file + "\n";
  }
  s += "\n" + WrapText(
                  "Exit status: 0 done, 1 reader or port error (check-update: network or manifest error), 2 usage or "
                  "file error, 3 no reader found. apply, inventory: 0 when every reader was configured (read), 1 when "
                  "any failed (or a named port had no reader), 3 when no reader was found.",
                  0, 0);
  return s;
}
