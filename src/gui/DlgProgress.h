#pragma once
// The modal window of an update download: the bytes so far, the total when
// the server names it, and Cancel. It shows itself only once a download takes
// longer than a moment; from then on every step of the download lets the
// windows paint themselves and the user press Cancel (or Escape, or close it).

#include <QDialog>
#include <QElapsedTimer>

#include <cstdint>
#include <memory>

#include "uUpdateModule.h"

namespace Ui {
class TfmProgress;
}

class TfmProgress : public QDialog {
  Q_OBJECT

public:
  explicit TfmProgress(QWidget* AParent = nullptr);
  ~TfmProgress() override;

  // The progress function for a download shown here; false once cancelled.
  TDownloadProgress Progress();

protected:
  void reject() override;

private:
  bool Step(uint64_t ADone, uint64_t ATotal);

  std::unique_ptr<Ui::TfmProgress> ui;
  QElapsedTimer m_oClock;
  bool m_fCancelled = false;
};
