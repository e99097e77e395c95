#pragma once
// The main window's rules that need no widget: list positions of the work
// modes and models, the UID option bits, the key field, the port order, the
// window title and what a read or write does with the UID options.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "uAppConst.h"
#include "uUtils.h"

class TAppDoc;


// Work-mode list position <-> FMode code; -1 means no selection.
int WorkModeToIndex(int ACode);
int IndexToWorkMode(int AIndex);
// Model list position <-> model; -1 means no selection.
int RdModelToIndex(TRdModel AModel);
TRdModel IndexToRdModel(int AIndex);

constexpr uint32_t UID_OFFS_MASK = 0x70;
uint32_t WithUidFlag(uint32_t AField, uint32_t AMask, bool AOn);
int UidOffs(uint32_t AField);  // the start byte, bits 4-6
uint32_t WithUidOffs(uint32_t AField, int AOffs);

// The key field's text (dots of the mask optional): true with the key only
// when it holds six complete bytes.
bool KeyFromEditText(const std::string& AText, TMifKey& VKey);

// The state label's text.
std::string RdStateText(int AState);

// Case-insensitive, character by character: COM1, COM10, COM2.
void SortPortNames(std::vector<std::string>& VPorts);

// The present serial ports from the port library, sorted; raises the
// library's error as an Exception.
std::vector<std::string> ReadPortList();

// Starts the port library (VDL_Initialize with null and 2) and checks its
// version (1.0x12); VResult is the start's result, for the error box.
bool StartPortLibrary(int32_t& VResult);
// Starts the port library's debug log into APath, or stops it for an empty
// path. Empty, or the library's text of why the log could not start.
std::string SetPortLibraryLog(const std::string& APath);

// APath with ADefExt (".rcf") appended when its file part has no extension.
std::string WithDefaultExt(const std::string& APath, const std::string& ADefExt);

// A file filter "Description|patterns|..." as a Qt name-filter list "Description (patterns);;...".
std::string FileFilterToQt(const std::string& AFilter);

// What the user reads for an exception: its message, and the built-in
// "Not enough memory." for a failed allocation.
std::string ExceptionText(const std::exception& AError);

// The "Write Log" caption with the log's real path in its last parentheses
// (appended when it has none); a path in AHome is shown as "~/...", and an
// "&" of the path is doubled so that it is no access key.
std::string DebugLogCaption(const std::string& ACaption, const std::string& ALogPath, const std::string& AHome);

// "Quorvane - name[port]*", or the application title alone without a document.
std::string DocTitle(bool AOpened, const std::string& AFileName, bool APortOpen, const std::string& APort,
                     bool AModified);

// A configuration read: whether the reader's UID options count as a changed
// format, and the UID-4 value to store (the document's own bits are kept
// where the reader's say nothing).
struct TReadUidResult {
  bool m_fChangeFormat;
  uint32_t m_nUid1K;
};
TReadUidResult MergeReadUid(bool AOldVersion, uint32_t AReadUid1K, uint32_t AReadUidUL, uint32_t ADocUid1K);

// A configuration write: the UID options sent while "Change format" is off.
void UidForWrite(bool AOldVersion, bool AChangeFormat, uint32_t& VUid1K, uint32_t& VUidUL);

// The document's output configuration as the editor and the reader
// operations see it. Getters give zeros without a record; setters compare
// first, do nothing without a record, and mark the document modified.
struct TOutFormat {
  int m_nMode = 0;
  bool m_fNoParity = false;
  uint32_t m_nUid1K = 0;
  uint32_t m_nUidUL = 0;
  bool operator==(const TOutFormat&) const = default;
};
TOutFormat GetOutFormat(const TAppDoc& ADoc);
void SetOutFormat(TAppDoc& ADoc, const TOutFormat& AFormat);
void GetRdKey(const TAppDoc& ADoc, TMifKey& VKey, int& VBlock);
void SetRdKey(TAppDoc& ADoc, const TMifKey& AKey, int ABlock);
// The document's model is Lanyx-K1 and its record uses the older UID-4 layout.
bool IsOldVersion(const TAppDoc& ADoc);
int GetRdState(const TAppDoc& ADoc);  // -1 without a record
void SetRdState(TAppDoc& ADoc, int AState);
// The firmware generation of a detected Lanyx-K1 selects the layout of the
// UID-4 options of a Lanyx-K1 document. It belongs to the reader, not to the
// document, so it is neither saved nor a change. True when it changed.
bool SetOldVersion(TAppDoc& ADoc, TRdModel AReaderModel, bool AOldFirmware);

// A configuration read from the reader, stored as "Read" stores it: the
// state, "Change format" derived from the reader's UID options, and the
// output format, in one update bracket of the document.
void ApplyReadConfig(TAppDoc& ADoc, int AState, const TOutFormat& ARead);
// What "Write" sends for the document's configuration.
TOutFormat WriteFormat(const TAppDoc& ADoc);
