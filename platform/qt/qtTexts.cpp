#include "qtTexts.h"

namespace {

constexpr TResStringEntry g_aTable[] = {
    {rsMsgError, 52, "Error"},
    {rsMsgInformation, 53, "Information"},
    {rsMsgConfirm, 54, "Confirm"},
    {rsMsgYes, 55, "&Yes"},
    {rsMsgNo, 56, "&No"},
    {rsMsgOK, 57, "OK"},
    {rsMsgCancel, 58, "Cancel"},
    {rsMsgHelp, 59, "&Help"},
    {rsMaskInvalid, 60, "Invalid input value"},
    {rsMaskInvalidEscape, 61, "Invalid input value.  Use escape key to abandon changes"},
};

}  // namespace

std::span<const TResStringEntry> QtResStrings() { return g_aTable; }
