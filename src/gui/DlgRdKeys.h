#pragma once
// The reader keys dialog: the document's table of 2 x 16 Mifare keys, edited
// on a working copy, reset to the default, written to the reader entry by
// entry over the open reader connection, and stored back on OK.
//
// A failed write shows the reader's message in the error box and leaves the
// record, its written flag and the dialog as they were. Writing blocks the
// window for up to 32 x 3 x 1 s when the reader does not answer; it stops at
// the first failed entry. GUI thread only.

#include <QDialog>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <string>

#include "uAppConst.h"

class QKeyEvent;
class QPainter;
class TAppDoc;
class TReaderSession;

namespace Ui {
class TfmRdKeys;
}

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

class TfmRdKeys : public QDialog {
  Q_OBJECT

public:
  explicit TfmRdKeys(QWidget* AParent = nullptr);
  ~TfmRdKeys() override;

  // The document whose record is edited; set before the dialog is shown.
  void SetDoc(TAppDoc* ADoc) { FDoc = ADoc; }
  // The session whose reader the keys are written to; none: nothing is written.
  void SetSession(TReaderSession* ASession) { FSession = ASession; }

  // "Default": every key FF FF FF FF FF FF; the written flag stays.
  void DoReset();
  // Sends the 32 keys, key A of every entry first, and then stores the table
  // as written. Raises the reader's message (Exception) at the first failure.
  void DoWriteAll(bool AReport);

protected:
  void showEvent(QShowEvent* AEvent) override;

private:
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void FitScreen();
  void btnOKClick();
  void btnDefaultClick();
  void btnWriteAllClick();
  void StringGrid1DrawCell(int ACol, int ARow, QPainter& ACanvas, const QRect& ARect);
  void StringGrid1GetEditMask(int ACol, int ARow, std::string& VValue);
  void StringGrid1SetEditText(int ACol, int ARow, const std::string& AValue);
  template <typename F>
  void Guard(F&& AHandler);

  void UpdateGrid();
  void LoadKeys();
  void StoreKeys(const TRdMfKeys& AKeys, bool AWritten);

  std::unique_ptr<Ui::TfmRdKeys> ui;
  TMyGrid* m_oGrid = nullptr;
  TAppDoc* FDoc = nullptr;
  TReaderSession* FSession = nullptr;
  bool SessionOpen() const;
  TRdMfKeys m_aRdKeys{};
  bool m_fRdKeyWritten = false;
  bool m_fKeysEdited = false;  // the user set a key other than the one shown at the start
};
