#include "DlgRdKeys.h"

#include <QPainter>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

#include "LanyxK1.h"
#include "qtDialogs.h"
#include "uAppDoc.h"
#include "uAppUtilsGui.h"
#include "uErrors.h"
#include "uFormUtils.h"
#include "uLangForm.h"
#include "uMyGrid.h"
#include "uReaderSession.h"
#include "uUtils.h"
#include "ui_DlgRdKeys.h"

namespace {

constexpr const char* KEY_EDIT_MASK = ">AA\\.AA\\.AA\\.AA\\.AA\\.AA;1;_";
constexpr int GRID_COLS = 3;   // with the fixed column
constexpr int GRID_ROWS = 17;  // with the fixed row
constexpr int FIXED_COL_WIDTH = 64;
constexpr int KEY_COL_WIDTH = 150;
constexpr int ROW_HEIGHT = 24;
constexpr TMifKey kDefaultKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

TfmRdKeys::TfmRdKeys(QWidget* AParent) : QDialog(AParent), ui(std::make_unique<Ui::TfmRdKeys>()) {
  ui->setupUi(this);
  m_oGrid = ui->StringGrid1;
  auto click = [this](QPushButton* AButton, void (TfmRdKeys::*AHandler)()) {
    connect(AButton, &QPushButton::clicked, this, [this, AHandler] { Guard([&] { (this->*AHandler)(); }); });
  };
  click(ui->btnOK, &TfmRdKeys::btnOKClick);
  click(ui->btnDefault, &TfmRdKeys::btnDefaultClick);
  click(ui->btnWriteAll, &TfmRdKeys::btnWriteAllClick);
  connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
  // The designed sizes, or more when translated captions need it.
  for (QPushButton* button : {ui->btnDefault, ui->btnWriteAll, ui->btnOK, ui->btnCancel})
    button->setMinimumWidth(std::max(button->minimumWidth(), button->sizeHint().width()));
  setFixedSize(size().expandedTo(minimumSizeHint()));
  FitScreen();
}

TfmRdKeys::~TfmRdKeys() { FormDestroy(); }

// On a screen too low for the whole table (a large scale) the table scrolls,
// and the dialog with its buttons stays on the screen. The frame is the one
// the window manager gives the owner.
void TfmRdKeys::FitScreen() {
  const QWidget* owner = parentWidget() ? parentWidget()->window() : this;
  const int room = ScreenRoom(*screen(), FrameMargins(*owner)).height();
  if (height() <= room) return;
  // A few lines of the table always show.
  const int grid = std::max(m_oGrid->minimumHeight() - (height() - room), 4 * m_oGrid->rowHeight(0));
  const int dialog = height() - (m_oGrid->minimumHeight() - grid);
  m_oGrid->setMinimumHeight(grid);
  setFixedSize(width(), dialog);
}

void TfmRdKeys::FormCreate() {
  AddLangForm(this);

  m_oGrid->SetGridSize(GRID_COLS, GRID_ROWS);
  m_oGrid->SetCells(1, 0, LoadResString(rsKeyA));
  m_oGrid->SetCells(2, 0, LoadResString(rsKeyB));
  for (int row = 1; row < GRID_ROWS; ++row) m_oGrid->SetCells(0, row, std::to_string(row));
  // Room for a whole key, a header and a line of the font that is really
  // used (the system's stand-in for the designed one), at any scale.
  const QFontMetrics metrics = m_oGrid->fontMetrics();
  int keyWidth = KEY_COL_WIDTH;
  for (const std::string& text : {KeyToDottedHex(kDefaultKey), m_oGrid->Cells(1, 0), m_oGrid->Cells(2, 0)})
    keyWidth = std::max(keyWidth, metrics.horizontalAdvance(Q(text)) + 16);
  m_oGrid->SetColWidth(0, std::max(FIXED_COL_WIDTH, metrics.horizontalAdvance(QStringLiteral("16")) + 16));
  m_oGrid->SetColWidth(1, keyWidth);
  m_oGrid->SetColWidth(2, keyWidth);
  m_oGrid->SetDefaultRowHeight(std::max(ROW_HEIGHT, metrics.height() + 8));
  m_oGrid->FitCells();
  m_oGrid->OnDrawCell = [this](int ACol, int ARow, QPainter& ACanvas, const QRect& ARect) {
    StringGrid1DrawCell(ACol, ARow, ACanvas, ARect);
  };
  m_oGrid->OnGetEditMask = [this](int ACol, int ARow, std::string& VValue) {
    StringGrid1GetEditMask(ACol, ARow, VValue);
  };
  m_oGrid->OnSetEditText = [this](int ACol, int ARow, const std::string& AValue) {
    StringGrid1SetEditText(ACol, ARow, AValue);
  };
}

void TfmRdKeys::FormDestroy() {
  // The grid outlives this part of the dialog, and an editor that closes as
  // it goes would still report its text.
  m_oGrid->OnDrawCell = nullptr;
  m_oGrid->OnGetEditMask = nullptr;
  m_oGrid->OnSetEditText = nullptr;
  RemoveLangForm(this);
}

void TfmRdKeys::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (!AEvent->spontaneous()) FormShow();
}

void TfmRdKeys::FormShow() {
  LoadKeys();
  ui->btnWriteAll->setEnabled(SessionOpen());
  UpdateGrid();
  m_oGrid->setFocus();
  m_oGrid->ShowEditor();
}

// Every button handler runs through here: the reader's message goes to the
// error box and the dialog stays open.
template <typename F>
void TfmRdKeys::Guard(F&& AHandler) {
  try {
    AHandler();
  } catch (const Exception& e) {
    MessageDlg(this, e.what(), mtError, mbOK);
  }
  // A failure of the line itself closes the connection: no write can start without one.
  ui->btnWriteAll->setEnabled(SessionOpen());
}

void TfmRdKeys::btnOKClick() {
  m_oGrid->CommitEditor();
  // A table the document does not hold reaches the reader only once the user
  // set a key in it: an all-zero table would wipe the reader's.
  const bool fDocTable = FDoc && FDoc->RdIntf();
  if (!m_fRdKeyWritten && SessionOpen() && (fDocTable || m_fKeysEdited)) DoWriteAll(false);
  StoreKeys(m_aRdKeys, m_fRdKeyWritten);
  accept();
}

void TfmRdKeys::btnDefaultClick() { DoReset(); }

void TfmRdKeys::btnWriteAllClick() {
  m_oGrid->CommitEditor();
  DoWriteAll(true);
}

void TfmRdKeys::DoReset() {
  TRdMfKeys keys;
  for (auto& row : keys) row.fill(kDefaultKey);
  if (keys != m_aRdKeys) m_fKeysEdited = true;
  m_aRdKeys = keys;
  UpdateGrid();
}

bool TfmRdKeys::SessionOpen() const { return FSession != nullptr && FSession->IsOpen(); }

void TfmRdKeys::DoWriteAll(bool AReport) {
  {
    TWaitCursor wait;
    repaint();  // the window shows its last state while the writes block it
    FSession->WriteKeyTable(m_aRdKeys);
  }
  m_fRdKeyWritten = true;
  StoreKeys(m_aRdKeys, true);
  if (AReport) MessageDlg(this, LoadResString(rsSuccessfully), mtInformation, mbOK);
}

void TfmRdKeys::StringGrid1DrawCell(int ACol, int ARow, QPainter& ACanvas, const QRect& ARect) {
  const QPalette& palette = m_oGrid->palette();
  ACanvas.fillRect(ARect, palette.color(QPalette::Base));
  ACanvas.setFont(m_oGrid->font());
  ACanvas.setPen(palette.color(QPalette::Text));
  ACanvas.drawText(ARect, Qt::AlignCenter | Qt::TextSingleLine, Q(m_oGrid->Cells(ACol, ARow)));
}

void TfmRdKeys::StringGrid1GetEditMask(int, int, std::string& VValue) { VValue = KEY_EDIT_MASK; }

void TfmRdKeys::StringGrid1SetEditText(int ACol, int ARow, const std::string& AValue) {
  PELLOX_ASSERT(ACol >= 1 && ACol <= 2 && ARow >= 1 && ARow <= 16);
  TMifKey& current = m_aRdKeys[ACol - 1][ARow - 1];
  TMifKey key{};
  if (DottedHexToKey(AValue, key) && !SameKey(key, current)) {
    current = key;
    m_fRdKeyWritten = false;
    m_fKeysEdited = true;
  }
  // A text that is no whole key gives way to the stored one: the cell never
  // shows a key that is not kept.
  m_oGrid->SetCells(ACol, ARow, KeyToDottedHex(current));
}

void TfmRdKeys::UpdateGrid() {
  for (int row = 0; row < 2; ++row)
    for (int entry = 0; entry < 16; ++entry)
      m_oGrid->SetCells(row + 1, entry + 1, KeyToDottedHex(m_aRdKeys[row][entry]));
}

// Every model's record carries a key table; a document without a model has none.
void TfmRdKeys::LoadKeys() {
  const TADBaseIntf* intf = FDoc ? FDoc->RdIntf() : nullptr;
  m_aRdKeys = intf ? intf->m_aRdKeys : TRdMfKeys{};
  m_fRdKeyWritten = intf && intf->m_fRdKeyWritten;
  m_fKeysEdited = false;
}

void TfmRdKeys::StoreKeys(const TRdMfKeys& AKeys, bool AWritten) {
  TADBaseIntf* intf = FDoc ? FDoc->RdIntf() : nullptr;
  if (!intf || (intf->m_aRdKeys == AKeys && intf->m_fRdKeyWritten == AWritten)) return;
  WithUpdate(*FDoc, [&] {
    intf->m_aRdKeys = AKeys;
    intf->m_fRdKeyWritten = AWritten;
    FDoc->SetRdIntfChanged();
  });
}
