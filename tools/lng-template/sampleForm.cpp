#include "sampleForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

template <class T, class... Args>
T* Make(QWidget* AParent, const char* AName, Args&&... AArgs) {
  T* w = new T(std::forward<Args>(AArgs)..., AParent);
  w->setObjectName(QLatin1String(AName));
  if (AParent && AParent->layout()) AParent->layout()->addWidget(w);
  return w;
}

QAction* MakeAction(QMainWindow* AForm, const char* AName, const QString& AText, const QString& AHint = {}) {
  auto* a = new QAction(AText, AForm);
  a->setObjectName(QLatin1String(AName));
  if (!AHint.isEmpty()) a->setToolTip(AHint);
  return a;
}

}  // namespace

TfmSample::TfmSample(QWidget* AParent) : QMainWindow(AParent) {
  setObjectName(QStringLiteral("fmSample"));
  setWindowTitle(QStringLiteral("Quorvane"));

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("pnlMain"));
  new QVBoxLayout(central);
  setCentralWidget(central);

  Make<QPushButton>(central, "btnRead", QStringLiteral("&Read"))->setToolTip(QStringLiteral("Read the configuration"));
  Make<QPushButton>(central, "btnWrite", QStringLiteral("&Write"));
  Make<QLabel>(central, "labRdStateCap", QStringLiteral("State:"));
  Make<QCheckBox>(central, "chkNoParity", QStringLiteral("No parity"));

  auto* beep = Make<QGroupBox>(central, "grRdBeep", QStringLiteral("Beep"));
  new QVBoxLayout(beep);
  Make<QLabel>(beep, "labVolume", QStringLiteral("Volume:"));

  auto* pages = Make<QTabWidget>(central, "pcReader");
  for (auto [name, text] : {std::pair{"tabUID1K", "Mifare 1K"}, {"tabUIDUL", "Mifare Ultralight"}}) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    new QVBoxLayout(page);
    pages->addTab(page, QLatin1String(text));
  }
  Make<QCheckBox>(pages->widget(1), "chkULTeil", QStringLiteral("Part of the UID"));

  auto* mode = Make<QComboBox>(central, "cbWorkMode");
  mode->addItems({QStringLiteral("Wiegand 26"), QStringLiteral("iButton")});
  auto* cards = Make<QListWidget>(central, "lbInCards");
  cards->addItems({QStringLiteral("Mifare 1K"), QStringLiteral("Mifare Ultralight")});
  Make<QLineEdit>(central, "edtKey")->setPlaceholderText(QStringLiteral("12 hexadecimal digits"));

  auto* options = Make<QGroupBox>(central, "rgExtConOpt", QStringLiteral("Options"));
  new QVBoxLayout(options);
  for (const char* text : {"Active earth", "Active \"+\""})
    options->layout()->addWidget(new QRadioButton(QLatin1String(text), options));

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("miFile"));
  file->addAction(MakeAction(this, "actFileOpen", QStringLiteral("&Open..."), QStringLiteral("Open a document")));
  file->addAction(MakeAction(this, "actFileExit", QStringLiteral("E&xit")));
  QMenu* opts = menuBar()->addMenu(QStringLiteral("&Options"));
  opts->setObjectName(QStringLiteral("miOptions"));
  QAction* twoStop = MakeAction(this, "actTwoStopBits", QStringLiteral("Two stop bits"));
  twoStop->setCheckable(true);
  opts->addAction(twoStop);

  statusBar()->setObjectName(QStringLiteral("sbMain"));
  auto* status = new QLabel(QStringLiteral("Ready"));
  status->setObjectName(QStringLiteral("labStatus"));
  statusBar()->addWidget(status);
}
