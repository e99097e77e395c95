#pragma once
// The texts of the platform's dialogs and controls: the message boxes'
// captions and buttons (52 to 59) and the masked edit's messages for a
// rejected entry (60, 61), a table of their own in the one lookup, so that a
// language file translates them as it does the program's.

#include <span>

#include "uResStrings.h"

enum TQtResId : int {
  rsMsgError = 65500,
  rsMsgInformation = 65501,
  rsMsgConfirm = 65502,
  rsMsgYes = 65503,
  rsMsgNo = 65504,
  rsMsgOK = 65505,
  rsMsgCancel = 65506,
  rsMsgHelp = 65507,
  rsMaskInvalid = 65508,
  rsMaskInvalidEscape = 65509,
};

std::span<const TResStringEntry> QtResStrings();
// Registered before any static of a unit that includes this header is made.
inline const bool g_fQtResStringsRegistered = RegisterResStrings(QtResStrings());
