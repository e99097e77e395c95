#pragma once
// The one dialog service that every message box of the program goes through.
// Captions and button texts are the translatable texts 52 to 59. Tests replace
// the boxes with scripted answers and read back what would have been shown.

#include <string>
#include <vector>

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbHelp = 16 };
using TMsgDlgButtons = unsigned;  // an OR of TMsgDlgBtn

// The answers, numbered as the class library's modal results.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrHelp = 9 };

// Shows a modal box and gives the answer. Escape gives Cancel, else No, else OK
// (whichever the box has); the default button is ADefault when the box has
// it, else OK, else Yes.
int MessageDlg(QWidget* AParent, const std::string& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
               TMsgDlgButtons ADefault = 0);

// A box as it was (or would have been) shown; button texts without mnemonic marks.
struct TShownDialog {
  TMsgDlgType m_eType = mtInformation;
  std::string m_sCaption;
  std::string m_sText;
  std::vector<std::string> m_aButtons;
  std::string m_sDefault;  // the default button's text
};

// From now on no box is shown: each takes the next answer (the escape answer
// when none is left) and is recorded. Clears the record.
void SetDialogScript(std::vector<int> AAnswers);
// Boxes are shown again.
void ClearDialogScript();
const std::vector<TShownDialog>& ShownDialogs();

// "&Yes" gives "Yes", "&&" gives "&".
std::string StripMnemonic(const std::string& AText);
