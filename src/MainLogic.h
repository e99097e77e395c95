#pragma once
// The main window's rules that need no widget: list positions of the work
// modes and models, the UID option bits, the key field, the port order, the
// window title and what a read or write does with the UID options.

#include <cstdint>
#include <string>
#include <vector>

#include "uAppConst.h"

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
// Starts the port library's debug log into APath, or stops it for an empty path.
void SetPortLibraryLog(const std::string& APath);

// APath with ADefExt (".rcf") appended when its file part has no extension.
std::string WithDefaultExt(const std::string& APath, const std::string& ADefExt);

// A file filter "Description|patterns|..." as a Qt name-filter list "Description (patterns);;...".
std::string FileFilterToQt(const std::string& AFilter);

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
