#pragma once
// What the commands of pellox-cli share: their context (the reader session,
// the status line, the progress of a batch) and the steps that many of them
// take: a port opened, named or found by a search, with the reader it holds;

// the configuration sent; a document read; the key table to write; the Port
// menu's list. The commands talk to the reader through the context's reader
// session and to the documents through TAppDoc, apply the window's rules and
// hand their report back; printing is left to the caller.
// Reader and port failures raise Exception (exit status 1), file failures
// EFileError and bad values ECliUsage (2), a search without a reader ENoReader (3).
// Reader commands need a started TPortLibrary (uPortLibrary.h).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cliFacts.h"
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

// What the window shows in its status line: to the context's status.
void Status(TCliContext& AContext, const std::string& AText);

// "Reader found %s v%s"; the facts take the model and version.
void AnnounceReader(TCliContext& AContext, const TReaderInfo& AReader, TReaderFacts& VFacts);

// The version query of the window's port choice; its failure is not reported.
std::optional<TReaderInfo> QueryVersion(TCliContext& AContext, TReaderFacts& VFacts);

// Search all: the first port of the Port menu's list where a reader answers.
TFoundReader SearchAll(TCliContext& AContext);

// Opens the reader connection on the named port, or with "auto" on the port
// where the search found a reader; AAnnounce shows the found reader then.
std::string OpenPort(TCliContext& AContext, const std::string& APort, bool AAnnounce, TReaderFacts& VFacts);

// The configuration write of "Write" and "Reset", and what it sent.
void SendFormat(TCliContext& AContext, const TOutFormat& AFormat, bool AChangeFormat, TReaderFacts& VFacts);
