#include "uMyGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QValidator>

#include "qtEditMask.h"
#include "uErrors.h"
#include "uFormUtils.h"
#include "uUtils.h"

namespace {

bool IsHexDigit(QChar AChar) {
  return AChar.unicode() < 0x80 && HexDigitValue(static_cast<char>(AChar.unicode())) >= 0;
}

// Among the letters and digits only the hexadecimal ones, typed or pasted;
// the mask supplies the dots and the blanks.
class THexDigitValidator : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString& AInput, int&) const override {
    for (QChar c : AInput)
      if (c.isLetterOrNumber() && !IsHexDigit(c)) return Invalid;
    return Acceptable;
  }
};

// The in-place editor of TMyGrid and the drawing of its cells through the grid's events.
class TMyGridDelegate : public QStyledItemDelegate {
public:
  explicit TMyGridDelegate(TMyGrid* AGrid) : QStyledItemDelegate(AGrid), m_pGrid(AGrid) {}

  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    if (!m_pGrid->OnDrawCell) {
      QStyledItemDelegate::paint(APainter, AOption, AIndex);
      return;
    }
    APainter->save();
    m_pGrid->OnDrawCell(AIndex.column() + 1, AIndex.row() + 1, *APainter, AOption.rect);
    APainter->restore();
    if (AOption.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(AOption);
      focus.backgroundColor = AOption.palette.color(QPalette::Base);
      m_pGrid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, APainter, m_pGrid);
    }
  }

  QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex& AIndex) const override {
    auto* editor = new QLineEdit(AParent);
    std::string mask;
    if (m_pGrid->OnGetEditMask) m_pGrid->OnGetEditMask(AIndex.column() + 1, AIndex.row() + 1, mask);
    editor->setInputMask(EditMaskToInputMask(mask));
    editor->setValidator(new THexDigitValidator(editor));
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignCenter);
    return editor;
  }

  void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override {
    auto* editor = static_cast<QLineEdit*>(AEditor);
    editor->setText(AIndex.data().toString());
    editor->selectAll();  // typing starts a new key
  }

  void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override {
    const QString text = static_cast<QLineEdit*>(AEditor)->displayText();
    AModel->setData(AIndex, text);
    if (m_pGrid->OnSetEditText) m_pGrid->OnSetEditText(AIndex.column() + 1, AIndex.row() + 1, text.toStdString());
  }

  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    // Ctrl+Tab leaves the grid as a click elsewhere does, typed in full or not.
    auto* editor = qobject_cast<QWidget*>(AObject);
    if (editor && AEvent->type() == QEvent::KeyPress && TMyGrid::IsLeaveKey(*static_cast<QKeyEvent*>(AEvent))) {
      emit commitData(editor);
      emit closeEditor(editor, NoHint);
      m_pGrid->Leave(static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Tab);
      return true;
    }
    // Leaving a cell keeps what was typed there, also when it does not fill
    // the mask; the handler of the grid decides what it is worth.
    if (AEvent->type() == QEvent::FocusOut) {
      auto* editor = qobject_cast<QWidget*>(AObject);
      if (editor && QApplication::focusWidget() != editor) {
        emit commitData(editor);
        emit closeEditor(editor, NoHint);
      }
      return false;
    }
    return QStyledItemDelegate::eventFilter(AObject, AEvent);
  }

private:
  TMyGrid* m_pGrid;
};

}  // namespace

TMyGrid::TMyGrid(QWidget* AParent) : QTableWidget(AParent) {
  setItemDelegate(new TMyGridDelegate(this));
  setEditTriggers(AllEditTriggers);
  setSelectionMode(SingleSelection);
  setWordWrap(false);
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
  }
}

void TMyGrid::SetGridSize(int AColCount, int ARowCount) {
  PELLOX_ASSERT(AColCount >= 1 && ARowCount >= 1);
  setColumnCount(AColCount - 1);
  setRowCount(ARowCount - 1);
}

std::string TMyGrid::Cells(int ACol, int ARow) const {
  const QTableWidgetItem* cell = ARow == 0   ? horizontalHeaderItem(ACol - 1)
                                 : ACol == 0 ? verticalHeaderItem(ARow - 1)
                                             : item(ARow - 1, ACol - 1);
  return cell ? cell->text().toStdString() : std::string();
}

void TMyGrid::SetCells(int ACol, int ARow, const std::string& AValue) {
  PELLOX_ASSERT(ACol >= 0 && ACol <= columnCount() && ARow >= 0 && ARow <= rowCount() && (ACol > 0 || ARow > 0));
  QTableWidgetItem* cell = ARow == 0   ? horizontalHeaderItem(ACol - 1)
                           : ACol == 0 ? verticalHeaderItem(ARow - 1)
                                       : item(ARow - 1, ACol - 1);
  if (!cell) {
    cell = new QTableWidgetItem;
    cell->setTextAlignment(Qt::AlignCenter);
    if (ARow == 0)
      setHorizontalHeaderItem(ACol - 1, cell);
    else if (ACol == 0)
      setVerticalHeaderItem(ARow - 1, cell);
    else
      setItem(ARow - 1, ACol - 1, cell);
  }
  cell->setText(Q(AValue));
}

void TMyGrid::SetColWidth(int ACol, int AWidth) {
  if (ACol == 0)
    verticalHeader()->setFixedWidth(AWidth);
  else
    setColumnWidth(ACol - 1, AWidth);
}

void TMyGrid::SetDefaultRowHeight(int AHeight) {
  verticalHeader()->setMinimumSectionSize(AHeight);
  verticalHeader()->setDefaultSectionSize(AHeight);
  horizontalHeader()->setFixedHeight(AHeight);
}

void TMyGrid::FitCells() {
  int width = verticalHeader()->width() + 2 * frameWidth();
  for (int col = 0; col < columnCount(); ++col) width += columnWidth(col);
  int height = horizontalHeader()->height() + 2 * frameWidth();
  for (int row = 0; row < rowCount(); ++row) height += rowHeight(row);
  setMinimumSize(width, height);
  // A grid that the dialog makes larger shares the room among the cells.
  horizontalHeader()->setMinimumSectionSize(columnCount() > 0 ? columnWidth(0) : 0);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void TMyGrid::ShowEditor() {
  if (state() == EditingState || rowCount() == 0 || columnCount() == 0) return;
  if (!currentIndex().isValid()) setCurrentCell(0, 0);
  if (state() != EditingState) edit(currentIndex());
}

void TMyGrid::CommitEditor() {
  if (QWidget* editor = indexWidget(currentIndex())) commitData(editor);
}

void TMyGrid::focusInEvent(QFocusEvent* AEvent) {
  QTableWidget::focusInEvent(AEvent);
  // The focus that comes back from a closed editor stays with the grid, so
  // that Escape leaves the cell first and then the dialog.
  if (!m_fClosingEditor) ShowEditor();
}

void TMyGrid::closeEditor(QWidget* AEditor, QAbstractItemDelegate::EndEditHint AHint) {
  // Tab in the last cell and Shift+Tab in the first go on to the dialog's
  // buttons instead of round the grid again.
  const bool next = AHint == QAbstractItemDelegate::EditNextItem;
  const bool leave = (next || AHint == QAbstractItemDelegate::EditPreviousItem) && AtEdge(next);
  m_fClosingEditor = true;
  QTableWidget::closeEditor(AEditor, leave ? QAbstractItemDelegate::NoHint : AHint);
  m_fClosingEditor = false;
  if (leave) Leave(next);
}

bool TMyGrid::IsLeaveKey(const QKeyEvent& AKey) {
  return (AKey.key() == Qt::Key_Tab || AKey.key() == Qt::Key_Backtab) && (AKey.modifiers() & Qt::ControlModifier);
}

void TMyGrid::Leave(bool ANext) { QWidget::focusNextPrevChild(ANext); }

bool TMyGrid::AtEdge(bool ANext) const {
  const QModelIndex at = currentIndex();
  return ANext ? at.row() == rowCount() - 1 && at.column() == columnCount() - 1 : at.row() == 0 && at.column() == 0;
}

bool TMyGrid::focusNextPrevChild(bool ANext) {
  if (AtEdge(ANext)) return QWidget::focusNextPrevChild(ANext);
  return QTableWidget::focusNextPrevChild(ANext);
}

void TMyGrid::keyPressEvent(QKeyEvent* AEvent) {
  if (IsLeaveKey(*AEvent))
    Leave(AEvent->key() == Qt::Key_Tab);
  else
    QTableWidget::keyPressEvent(AEvent);
}
