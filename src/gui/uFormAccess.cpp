#include "uFormAccess.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cstring>

#include "qtDialogs.h"
#include "uAppConst.h"
#include "uFormUtils.h"

namespace {

// A combo box named by its label (or its accessible name), its value apart:
// the current item, which a screen reader reads from the box's text and from
// the item of its list that is selected.
class TAccessibleCombo : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit TAccessibleCombo(QComboBox* ABox) : QAccessibleWidget(ABox, QAccessible::ComboBox) {
    // The list marks the current item as selected while it is closed too, as
    // it does while it shows.
    auto select = [ABox] {
      if (QItemSelectionModel* selection = ABox->view()->selectionModel())
        selection->setCurrentIndex(
            ABox->model()->index(ABox->currentIndex(), ABox->modelColumn(), ABox->rootModelIndex()),
            QItemSelectionModel::ClearAndSelect);
    };
    QObject::connect(ABox, &QComboBox::currentIndexChanged, ABox, select);
    select();
  }

  void* interface_cast(QAccessible::InterfaceType AType) override {
    if (AType == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(AType);
  }
  QString text(QAccessible::Text AText) const override {
    if (AText == QAccessible::Value) return Box()->currentText();
    QString s = QAccessibleWidget::text(AText);
    if (AText == QAccessible::Name && s.isEmpty()) s = Box()->currentText();
    return s;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Box()->view()->isVisible();
    s.collapsed = !s.expanded;
    return s;
  }
  // The popup list, which is a window of its own and so no child widget.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int AIndex) const override {
    return AIndex == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* AChild) const override {
    return AChild && AChild->object() == Box()->view() ? 0 : -1;
  }
  QStringList actionNames() const override { return QStringList{showMenuAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& AAction) override {
    if (AAction != showMenuAction()) return QAccessibleWidget::doAction(AAction);
    if (Box()->view()->isVisible())
      Box()->hidePopup();
    else
      Box()->showPopup();
  }

  // The text: the current item's, read only.
  QString text(int AStart, int AEnd) const override { return Box()->currentText().mid(AStart, AEnd - AStart); }
  int characterCount() const override { return int(Box()->currentText().size()); }
  void selection(int, int* VStart, int* VEnd) const override { *VStart = *VEnd = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int AOffset, int* VStart, int* VEnd) const override {
    *VStart = *VEnd = AOffset;
    return {};
  }

private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* ComboFactory(const QString& AClass, QObject* AObject) {
  auto* box = qobject_cast<QComboBox*>(AObject);
  if (AClass != QLatin1String("QComboBox") || !box || box->isEditable()) return nullptr;
  return new TAccessibleCombo(box);
}

// Controls that no caption names or describes well enough.
struct TAccessText {
  const char* m_sForm;
  const char* m_sControl;
  int m_nName;         // 0: the caption's
  int m_nDescription;  // 0: the hint's
};

constexpr TAccessText kAccessTexts[] = {
    {"TfmMain", "pcReader", rsAccReaderPages, 0},
    {"TfmMain", "pcOutFormat", rsAccFormatPages, 0},
    {"TfmMain", "rgExtConOpt", rsAccExtConLevel, 0},
    {"TfmMain", "edtKey", 0, rsAccKeyHint},
    {"TfmMain", "btnSetKey", 0, rsAccSetKeyHint},
    {"TfmMain", "btnCodeReset", 0, rsAccCodeResetHint},
    {"TfmRdKeys", "StringGrid1", rsAccKeyTable, rsAccKeyTableHint},
    {"TfmProgress", "pbProgress", rsAccDownload, 0},
    {"TfmHelp", "tvContents", rsAccHelpContents, 0},
    {"TfmHelp", "lbSearch", rsAccHelpFound, 0},
    {"TfmHelp", "hbPage", rsAccHelpPage, 0},
    {"TfmAbout", "mmCopyRight", rsAccMaker, 0},
};

// A label that Tab brings the focus to gets the Tab itself as well: Qt's label
// selects its first link (Shift+Tab: its last) only on a Tab it receives.
class TLinkFocus : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (m_nInside || AEvent->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(AEvent)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
    {
      TCounterRaise inside(m_nInside);  // the label takes its focus first
      QCoreApplication::sendEvent(AObject, AEvent);
    }
    QKeyEvent key(QEvent::KeyPress, reason == Qt::TabFocusReason ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
    QCoreApplication::sendEvent(AObject, &key);
    return true;
  }

private:
  int m_nInside = 0;
};

// Qt's tool button takes Space only.
class TEnterClicks : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    static_cast<QToolButton*>(AObject)->click();
    return true;
  }
};

bool HasBuddyLabel(const QWidget* AWidget) {
  for (const QLabel* label : AWidget->window()->findChildren<QLabel*>())
    if (label->buddy() == AWidget) return true;
  return false;
}

}  // namespace

void InstallFormAccess() {
  static const bool s_fInstalled = (QAccessible::installFactory(ComboFactory), true);
  (void)s_fInstalled;
}

void NameFormControls(QWidget* AForm) {
  InstallFormAccess();
  for (const QLabel* label : AForm->findChildren<QLabel*>()) {
    QWidget* buddy = label->buddy();
    if (qobject_cast<QAbstractItemView*>(buddy) || qobject_cast<QTabWidget*>(buddy))
      buddy->setAccessibleName(Q(StripMnemonic(label->text().toStdString())));
  }
  // A search field says what it is for in its placeholder.
  for (QLineEdit* edit : AForm->findChildren<QLineEdit*>())
    if (!edit->placeholderText().isEmpty() && !HasBuddyLabel(edit)) edit->setAccessibleName(edit->placeholderText());
  const char* form = AForm->metaObject()->className();
  for (const TAccessText& t : kAccessTexts) {
    if (std::strcmp(t.m_sForm, form) != 0) continue;
    QWidget* control = AForm->findChild<QWidget*>(QLatin1String(t.m_sControl));
    if (!control) continue;
    if (t.m_nName) control->setAccessibleName(Q(LoadResString(t.m_nName)));
    if (t.m_nDescription) control->setAccessibleDescription(Q(LoadResString(t.m_nDescription)));
  }
}

void NameAllForms() {
  for (QWidget* form : QApplication::topLevelWidgets()) NameFormControls(form);
}

void TabSelectsLinks(QWidget* AForm) {
  auto* filter = new TLinkFocus(AForm);
  for (QLabel* label : AForm->findChildren<QLabel*>())
    if (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) label->installEventFilter(filter);
}

void EnterPressesButtons(QWidget* AForm) {
  for (QPushButton* button : AForm->findChildren<QPushButton*>()) button->setAutoDefault(true);
  auto* filter = new TEnterClicks(AForm);
  for (QToolButton* button : AForm->findChildren<QToolButton*>()) button->installEventFilter(filter);
}
