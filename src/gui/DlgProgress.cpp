#include "DlgProgress.h"

#include <QApplication>
#include <QPushButton>

#include "uAppConst.h"
#include "uLangForm.h"
#include "ui_DlgProgress.h"

namespace {

constexpr qint64 SHOW_DELAY_MS = 500;  // a quick download never flashes a window
constexpr int BAR_STEPS = 1000;

}  // namespace

TfmProgress::TfmProgress(QWidget* AParent) : QDialog(AParent), ui(std::make_unique<Ui::TfmProgress>()) {
  ui->setupUi(this);
  connect(ui->btnCancel, &QPushButton::clicked, this, &TfmProgress::reject);
  AddLangForm(this);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  m_oClock.start();
}

TfmProgress::~TfmProgress() {
  QApplication::restoreOverrideCursor();
  RemoveLangForm(this);
}

TDownloadProgress TfmProgress::Progress() {
  return [this](uint64_t ADone, uint64_t ATotal) { return Step(ADone, ATotal); };
}

void TfmProgress::reject() { m_fCancelled = true; }

bool TfmProgress::Step(uint64_t ADone, uint64_t ATotal) {
  if (!isVisible()) {
    if (m_oClock.elapsed() < SHOW_DELAY_MS) return true;
    show();
  }
  const long long doneKb = static_cast<long long>(ADone / 1024);
  if (ATotal > 0) {
    ui->labProgress->setText(QString::fromStdString(
        FormatStr(LoadResString(rsDownloadProgress), doneKb, static_cast<long long>(ATotal / 1024))));
    ui->pbProgress->setRange(0, BAR_STEPS);
    ui->pbProgress->setValue(static_cast<int>(std::min(ADone, ATotal) * BAR_STEPS / ATotal));
  } else {
    ui->labProgress->setText(QString::fromStdString(FormatStr(LoadResString(rsDownloadProgressSize), doneKb)));
    ui->pbProgress->setRange(0, 0);  // moving, without a total
  }
  // Another copy's request waits until the download is over.
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  return !m_fCancelled;
}
