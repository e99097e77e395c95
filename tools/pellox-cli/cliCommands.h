#pragma once
// The commands of pellox-cli, one function each. They talk to the reader
// through the context's reader session and to the documents through TAppDoc,
// apply the window's rules and return the report of what they found: the
// text and the JSON object; printing is left to the caller.
// Reader and port failures raise Exception (exit status 1), file failures
// EFileError and bad values ECliUsage (2), a search without a reader ENoReader (3).
// Reader commands need a started TPortLibrary (uPortLibrary.h).

#include <functional>
#include <string>
#include <vector>

#include "cliReport.h"
#include "uReaderSession.h"

class TAppDoc;

// The port argument that searches all ports first.
inline constexpr const char* CLI_PORT_AUTO = "auto";

struct TCliContext {
  // Its connection closes when the context goes, before the port library may.
  TReaderSession m_oSession;
  // What the window shows in its status line, as it happens.
  std::function<void(const std::string& AText)> m_oStatus;
  // A result line of a command that works on many ports, as each finishes.
  std::function<void(const std::string& AText)> m_oProgress;
  // Every write is read back (--verify): the configuration, and the state
  // after a code key.
  bool m_fVerify = false;
};

// A document file that must exist and be whole (not damaged); ARequireModel:
// and hold a configuration. Raises EFileError.
void OpenDocument(TAppDoc& VDoc, const std::string& AFile, bool ARequireModel);

// The document's key table, which must not hold the transport key alone
// unless ATransportKeys: such a table replaces a site's keys with the
// factory's, and it is what a document holds whose table was never read or
// edited. Raises ECliUsage.
const TRdMfKeys& KeyTableToWrite(const TAppDoc& ADoc, const std::string& AFile, bool ATransportKeys);

// The Port menu's list: the present ports and the network ports that the
// window's settings keep.
std::vector<std::string> KnownPorts();

TCliReport CmdPorts(TCliContext& AContext);
TCliReport CmdFind(TCliContext& AContext);
TCliReport CmdProbe(TCliContext& AContext, const std::string& APort);
TCliReport CmdRead(TCliContext& AContext, const std::string& APort, const std::string& AOutFile);
TCliReport CmdWrite(TCliContext& AContext, const std::string& APort, const std::string& AFile);
TCliReport CmdReset(TCliContext& AContext, const std::string& APort);
TCliReport CmdState(TCliContext& AContext, const std::string& APort);
TCliReport CmdSetKey(TCliContext& AContext, const std::string& APort, const std::string& AKey,
                     const std::string& ABlock);
TCliReport CmdResetKey(TCliContext& AContext, const std::string& APort);
TCliReport CmdWriteKeys(TCliContext& AContext, const std::string& APort, const std::string& AFile, bool ATransportKeys);
TCliReport CmdShow(const std::string& AFile);
