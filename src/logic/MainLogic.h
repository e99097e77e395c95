#pragma once
// The main window's rules that need no widget: list positions of the work
// modes and models, the UID option bits, the key field, the window title and
// what a read or write does with the UID options.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "LanyxK1.h"
#include "uAppConst.h"
#include "uUtils.h"

class TAppDoc;


// The work modes in the work-mode list's order: the code of FMode and the
// item's built-in text. The window's list, its positions and pellox-cli's
// names all come from it.
struct TWorkMode {
  int m_nCode;
  const char* m_sCaption;
};
inline constexpr TWorkMode WorkModes[] = {
    {0, "Factory settings"}, {1, "Wiegand 26"},        {2, "Wiegand 34"},
    {3, "Wiegand 42"},       {7, "Wiegand (full)"},    {8, "iButton(emulation)"},
    {9, "iButton(single)"},  {16, "Lanyx-U(similar)"}, {17, "Lanyx-U(passive)"},
};

// Work-mode list position <-> FMode code; -1 means no selection (a negative
// code keeps its value, which selects nothing either).
int WorkModeToIndex(int ACode);
int IndexToWorkMode(int AIndex);
// Model list position <-> model, in the order of the model table; -1 means
// no selection.
int RdModelToIndex(TRdModel AModel);
TRdModel IndexToRdModel(int AIndex);

// The UID option bits. Bit 0 of the UID-4 options is "0/1 head <-> teil" in
// the older layout of a Lanyx-K1 and the WG limit in the newer one, which
// keeps the key number order in bit 1.
constexpr uint32_t UID_TEIL = 0x01;
constexpr uint32_t UID4_WG_LIMIT = 0x01;
constexpr uint32_t UID4_CHANGE_ORDER = 0x02;
constexpr uint32_t UID7_REVERSE_LO = 0x02;
constexpr uint32_t UID7_REVERSE_HI = 0x04;
constexpr uint32_t UID_CS = 0x08;
constexpr uint32_t UID_OFFS_MASK = 0x70;  // the start byte, bits 4-6
constexpr uint32_t UID_NO_01 = 0x80;      // "Do not insert 0x01"

uint32_t WithUidFlag(uint32_t AField, uint32_t AMask, bool AOn);
int UidOffs(uint32_t AField);  // the start byte, bits 4-6
uint32_t WithUidOffs(uint32_t AField, int AOffs);

// Where a UID option control sits: beside the pages, on "UID 4" (tabUID1K)
// or on "UID 7" (tabUIDUL).
enum TUidPage : int { up_None, up_Uid1K, up_UidUL };
// Which layout of the UID-4 options has the control.
enum TUidLayout : int { ul_Any, ul_Old, ul_New };

struct TUidOption {
  const char* m_sComponent;  // the check box, or the label whose buddy is the start-byte spin box
  const char* m_sCaption;    // the component's built-in caption
  TUidPage m_nPage;
  uint32_t TOutFormat::*m_pField;
  uint32_t m_nMask;  // one bit, or UID_OFFS_MASK for the start byte
  TUidLayout m_nLayout;
};

// Every UID option control in the window's order. The window's change
// handlers and its refresh, and the command-line tool's listing, all read it.
inline constexpr TUidOption UidOptions[] = {
    {"chkWG", "Limit the dimension of TM with the dimension of WG", up_None, &TOutFormat::m_nUid1K, UID4_WG_LIMIT,
     ul_New},
    {"chk1kTeil", "0/1 head <-> teil", up_Uid1K, &TOutFormat::m_nUid1K, UID_TEIL, ul_Old},
    {"chkUid4ChangeOrder", "Change the key number order", up_Uid1K, &TOutFormat::m_nUid1K, UID4_CHANGE_ORDER, ul_New},
    {"chk1kCS", "CS", up_Uid1K, &TOutFormat::m_nUid1K, UID_CS, ul_Any},
    {"lab1kOffs", "Start byte:", up_Uid1K, &TOutFormat::m_nUid1K, UID_OFFS_MASK, ul_Any},
    {"chk1kDS", "Do not insert 0x01", up_Uid1K, &TOutFormat::m_nUid1K, UID_NO_01, ul_Any},
    {"chkULTeil", "0/1 head <-> teil", up_UidUL, &TOutFormat::m_nUidUL, UID_TEIL, ul_Any},
    {"chkULReverseLo", "Expand lower part code, UL", up_UidUL, &TOutFormat::m_nUidUL, UID7_REVERSE_LO, ul_Any},
    {"chkULReverseHi", "Expand upper part code, UL", up_UidUL, &TOutFormat::m_nUidUL, UID7_REVERSE_HI, ul_Any},
    {"chkULCS", "CS", up_UidUL, &TOutFormat::m_nUidUL, UID_CS, ul_Any},
    {"labULOffs", "Start byte:", up_UidUL, &TOutFormat::m_nUidUL, UID_OFFS_MASK, ul_Any},
    {"chkULDS", "Do not insert 0x01", up_UidUL, &TOutFormat::m_nUidUL, UID_NO_01, ul_Any},
};

bool UidOptionShown(const TUidOption& AOption, bool AOldVersion);
// The option in AFormat: its bit as 0 or 1, or the start byte.
int UidOptionValue(const TUidOption& AOption, const TOutFormat& AFormat);
// AFormat with the option set to AValue (a bit: on when not 0).
TOutFormat WithUidOption(const TUidOption& AOption, TOutFormat AFormat, int AValue);

// The state label's text.
std::string RdStateText(int AState);

// APath with ADefExt (".rcf") appended when its file part has no extension.
std::string WithDefaultExt(const std::string& APath, const std::string& ADefExt);

// The folder a file dialog starts in, one that exists: the document's own
// when it has a file in an existing folder, else the user's documents folder
// ADocuments, else (a fresh account has none) the home folder AHome. A folder
// that does not exist would be taken as the file's name.
std::string DocDialogFolder(const std::string& ADocFile, const std::string& ADocuments, const std::string& AHome);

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
TOutFormat GetOutFormat(const TAppDoc& ADoc);
void SetOutFormat(TAppDoc& ADoc, const TOutFormat& AFormat);
void GetRdKey(const TAppDoc& ADoc, TMifKey& VKey, int& VBlock);
void SetRdKey(TAppDoc& ADoc, const TMifKey& AKey, int ABlock);
// The document's record uses the older UID-4 layout (a Lanyx-K1 of the old firmware).
bool IsOldVersion(const TAppDoc& ADoc);
int GetRdState(const TAppDoc& ADoc);  // -1 without a record
void SetRdState(TAppDoc& ADoc, int AState);
// The firmware generation of a detected reader selects the layout of the
// UID-4 options of a document of the reader's model (a Lanyx-K1 has two).
// It belongs to the reader, not to the document, so it is neither saved nor
// a change. True when it changed.
bool SetOldVersion(TAppDoc& ADoc, TRdModel AReaderModel, bool AOldFirmware);

// A configuration read from the reader, stored as "Read" stores it: the
// state, "Change format" derived from the reader's UID options, and the
// output format, in one update bracket of the document.
void ApplyReadConfig(TAppDoc& ADoc, const TReaderConfig& ARead);
// What "Write" sends for the document's configuration.
TOutFormat WriteFormat(const TAppDoc& ADoc);
