#pragma once
// The About box: the program's icon, name, version and release date, and the
// maker's rights line, address and links. Created once at start-up, right
// after the main window, and shown modally by the main window's DoAbout; the
// version line is rebuilt at every showing. Registered with the language
// engine while it exists, without its version line.

#include <QDialog>

#include <memory>

class QShowEvent;

namespace Ui {
class TfmAbout;
}

class TfmAbout : public QDialog {
  Q_OBJECT

public:
  explicit TfmAbout(QWidget* AParent = nullptr);
  ~TfmAbout() override;

protected:
  void showEvent(QShowEvent* AEvent) override;

private:
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void labSiteLinkClick();
  void labEMailLinkClick();

  std::unique_ptr<Ui::TfmAbout> ui;
};

// The About box of the running program, while it exists.
extern TfmAbout* fmAbout;
