#pragma once
// Edit masks in the class library's notation, such as ">AA\.AA;1;_", for Qt's
// line edits.

#include <QString>

#include <string>

// The Qt input mask of an edit mask "mask;save literals;blank character".
// Mask characters: L (letter) A (letter or digit) C (any character) 0 (digit)
// required, l a c 9 their optional forms, # a digit or sign; > upper case,
// < lower case, <> no case change; "\" makes the next character a literal,
// "_" stands for a blank. "!" (trim blanks) has no counterpart and is dropped.
// Qt keeps the literals in the text whatever the second field says.
QString EditMaskToInputMask(const std::string& AEditMask);
