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

#include <memory>
#include <string>

#include "uMifKeys.h"

class QPainter;
class TAppDoc;
class TMyGrid;
class TReaderSession;

namespace Ui {
class TfmRdKeys;
}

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
