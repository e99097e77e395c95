#include "qtDialogs.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <deque>
#include <optional>

#include "qtTexts.h"

namespace {

struct TButtonInfo {
  TMsgDlgBtn m_eButton;
  int m_nResId;
  TModalResult m_eResult;
  QMessageBox::ButtonRole m_eRole;
};

// Both ways through MessageDlg walk this table, so its order is the order of the recorded button
// texts; in a real box Qt places the buttons by role.
constexpr TButtonInfo kButtons[] = {
    {mbYes, rsMsgYes, mrYes, QMessageBox::YesRole},     {mbNo, rsMsgNo, mrNo, QMessageBox::NoRole},
    {mbOK, rsMsgOK, mrOk, QMessageBox::AcceptRole},     {mbCancel, rsMsgCancel, mrCancel, QMessageBox::RejectRole},
    {mbHelp, rsMsgHelp, mrHelp, QMessageBox::HelpRole},
};

// The queue of answers while a script replaces the boxes.
std::optional<std::deque<int>>& Script() {
  // An engaged optional with an empty queue still means scripted: a box then gets the escape
  // answer instead of being shown.
  static std::optional<std::deque<int>> s_aScript;
  return s_aScript;
}

std::vector<TShownDialog>& Shown() {
  static std::vector<TShownDialog> s_aShown;
  return s_aShown;
}

// The warning caption has no text number: the class library's own, untranslated.
std::string Caption(TMsgDlgType AType) {
  switch (AType) {
    case mtError: return LoadResString(rsMsgError);
    case mtInformation: return LoadResString(rsMsgInformation);
    case mtConfirmation: return LoadResString(rsMsgConfirm);
    default: return "Warning";
  }
}

QMessageBox::Icon Icon(TMsgDlgType AType) {
  switch (AType) {
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::Warning;
  }
}

TMsgDlgBtn EscapeButton(TMsgDlgButtons AButtons) {
  return (AButtons & mbCancel) ? mbCancel : (AButtons & mbNo) ? mbNo : mbOK;
}

TMsgDlgBtn DefaultButton(TMsgDlgButtons AButtons, TMsgDlgButtons ADefault) {
  // ADefault has to be exactly one button that the box has; 0 or an OR of two matches no row and
  // falls through to OK or Yes.
  for (const TButtonInfo& b : kButtons)
    if (ADefault == b.m_eButton && (AButtons & b.m_eButton)) return b.m_eButton;
  return (AButtons & mbOK) ? mbOK : mbYes;
}

TModalResult ResultOf(TMsgDlgBtn AButton) {
  for (const TButtonInfo& b : kButtons)
    if (b.m_eButton == AButton) return b.m_eResult;
  return mrNone;
}

// What a window manager's title bar holds beside the title, in lines of the
// box's font: the window icon and three buttons, which openbox mirrors on the
// other side to centre the title (about 100 pixels at 96 dpi).
constexpr int TITLE_BAR_ROOM_LINES = 8;

// Qt leaves room for the title alone, and openbox cut "Warning" to "W… g":
// the row of buttons, which spans the box, is made as wide as the title in a
// bold face with the title bar's buttons beside it.
void FitTitle(QMessageBox& ABox) {
  auto* grid = qobject_cast<QGridLayout*>(ABox.layout());
  if (!grid) return;
  QFont bold = ABox.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const int width = metrics.horizontalAdvance(ABox.windowTitle()) + TITLE_BAR_ROOM_LINES * metrics.height();
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount() - 1, 0, 1,
                grid->columnCount());
}

}  // namespace

std::string StripMnemonic(const std::string& AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '&') {
      out += AText[i];
    } else if (i + 1 < AText.size() && AText[i + 1] == '&') {
      // A doubled mark is one literal character, so both are consumed; a single one is dropped,
      // even at the end: "R&&D &1" gives "R&D 1".
      out += '&';
      ++i;
    }
  }
  return out;
}

int MessageDlg(QWidget* AParent, const std::string& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
               TMsgDlgButtons ADefault) {
  if (!(AButtons & (mbYes | mbNo | mbOK | mbCancel | mbHelp))) AButtons = mbOK;
  const TMsgDlgBtn defaultButton = DefaultButton(AButtons, ADefault);
  TShownDialog shown{AType, Caption(AType), AText, {}, {}};
  for (const TButtonInfo& b : kButtons) {
    if (!(AButtons & b.m_eButton)) continue;
    shown.m_aButtons.push_back(StripMnemonic(LoadResString(b.m_nResId)));
    if (b.m_eButton == defaultButton) shown.m_sDefault = shown.m_aButtons.back();
  }

  if (Script()) {
    Shown().push_back(shown);
    auto& answers = *Script();
    if (answers.empty()) return ResultOf(EscapeButton(AButtons));
    int r = answers.front();
    answers.pop_front();
    return r;
  }

  QMessageBox box(Icon(AType), QString::fromStdString(shown.m_sCaption), QString::fromStdString(AText),
                  QMessageBox::NoButton, AParent);
  box.setTextFormat(Qt::PlainText);  // a message is never markup
  std::vector<std::pair<QPushButton*, TModalResult>> buttons;
  // Qt takes "&" as the mnemonic mark as the class library does: the texts go in as they are.
  for (const TButtonInfo& b : kButtons) {
    if (!(AButtons & b.m_eButton)) continue;
    QPushButton* p = box.addButton(QString::fromStdString(LoadResString(b.m_nResId)), b.m_eRole);
    buttons.emplace_back(p, b.m_eResult);
    if (b.m_eButton == EscapeButton(AButtons)) box.setEscapeButton(p);
    if (b.m_eButton == defaultButton) box.setDefaultButton(p);
  }
  FitTitle(box);
  box.exec();
  for (const auto& [p, r] : buttons)
    if (box.clickedButton() == p) return r;
  return ResultOf(EscapeButton(AButtons));
}

void SetDialogScript(std::vector<int> AAnswers) {
  Script() = std::deque<int>(AAnswers.begin(), AAnswers.end());
  Shown().clear();
}

void ClearDialogScript() { Script().reset(); }

const std::vector<TShownDialog>& ShownDialogs() { return Shown(); }
