#pragma once
// The string grid that the reader keys dialog (DlgRdKeys) edits its keys in.

#include <QTableWidget>

#include <functional>
#include <string>

class QKeyEvent;
class QPainter;

// A string grid in the class library's numbering: column 0 and row 0 are the
// fixed ones (the headers), so cell (1, 1) is the first editable cell. Cells
// are edited in place under the edit mask that OnGetEditMask gives, and
// among the letters and digits the editor takes only hexadecimal digits. The
// editor opens on the current cell whenever the grid has the focus; its text
// goes to the cell and to OnSetEditText when it closes, whether or not it
// fills the mask; the handler may then set the cell's text. Tab and Shift+Tab
// move between the cells and, past the last or the first, on to the dialog's
// buttons; Ctrl+Tab and Ctrl+Shift+Tab leave the grid from any cell.
class TMyGrid : public QTableWidget {
  Q_OBJECT

public:
  using TDrawCellEvent = std::function<void(int ACol, int ARow, QPainter& ACanvas, const QRect& ARect)>;
  using TGetEditMaskEvent = std::function<void(int ACol, int ARow, std::string& VValue)>;
  using TSetEditTextEvent = std::function<void(int ACol, int ARow, const std::string& AValue)>;

  explicit TMyGrid(QWidget* AParent = nullptr);

  // Counts with the fixed column and row.
  void SetGridSize(int AColCount, int ARowCount);
  std::string Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const std::string& AValue);
  void SetColWidth(int ACol, int AWidth);
  void SetDefaultRowHeight(int AHeight);
  // At least the size that shows every cell at the widths and heights set,
  // without scroll bars; more room goes to the columns and rows.
  void FitCells();

  // Opens the editor on the current cell.
  void ShowEditor();
  // Hands the open editor's text on as if it had closed.
  void CommitEditor();
  // Ctrl+Tab or Ctrl+Shift+Tab.
  static bool IsLeaveKey(const QKeyEvent& AKey);
  // The focus goes to the dialog's next (previous) control.
  void Leave(bool ANext);

  TDrawCellEvent OnDrawCell;  // the editable cells
  TGetEditMaskEvent OnGetEditMask;
  TSetEditTextEvent OnSetEditText;

protected:
  void focusInEvent(QFocusEvent* AEvent) override;
  void closeEditor(QWidget* AEditor, QAbstractItemDelegate::EndEditHint AHint) override;
  bool focusNextPrevChild(bool ANext) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  // The current cell is the last (ANext) or the first one.
  bool AtEdge(bool ANext) const;
  bool m_fClosingEditor = false;
};
