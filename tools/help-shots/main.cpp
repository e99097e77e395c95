// Takes the screenshots of the user guide: the program's real windows with a
// virtual reader, in the states that the guide describes, and the open menus
// and message boxes drawn over the window where they appear.
//
//   help-shots [--keys NAME] WORKDIR OUTDIR [PAGE | search=WORDS ...]
//
// WORKDIR holds the settings and the virtual reader's port for the run. The
// language is the system's (LANG), from Languages/ beside this program if
// there is one; the help file is that language's guide beside it
// (help-shots-Russian.chm), else help-shots.chm. Each PAGE of the help file
// given ("ports.html") is shot too, as help-<PAGE>.png, and each search of
// WORDS as help-search-<WORDS>.png, in the help window at its own size, for a
// review of the guide. With --keys, only the reader keys dialog is shot, as NAME.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DlgAbout.h"
#include "DlgHelp.h"
#include "DlgProgress.h"
#include "DlgRdKeys.h"
#include "HtmlHelp.h"
#include "Main.h"
#include "ReaderSim.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uAppUtilsGui.h"

namespace {

QString g_sOut;

[[noreturn]] void Fail(const std::string& AWhat) {
  std::fprintf(stderr, "help-shots: %s\n", AWhat.c_str());
  std::exit(1);
}

bool WaitFor(const std::function<bool()>& ACondition, int AMs) {
  QElapsedTimer clock;
  clock.start();
  while (!ACondition()) {
    if (clock.elapsed() > AMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Lets layouts, paints and popups take place.
void Settle() {
  int rounds = 0;
  WaitFor([&] { return ++rounds > 20; }, 1000);
}

void Save(const QPixmap& AShot, const char* AName) {
  const QString path = QDir(g_sOut).filePath(QString::fromLatin1(AName));
  if (!AShot.save(path)) Fail("cannot write " + path.toStdString());
  std::printf("%s\n", path.toLocal8Bit().constData());
}

void Shot(QWidget& AWindow, const char* AName) {
  Settle();
  Save(AWindow.grab(), AName);
}

template <typename T>
T* Part(QWidget& AWindow, const char* AName) {
  T* p = AWindow.findChild<T*>(QString::fromLatin1(AName));
  if (!p) Fail(std::string("no component ") + AName);
  return p;
}

// The window with the windows over it (menus, message boxes) drawn where
// they are on the screen, on a canvas large enough for all of them.
QPixmap Composed(QWidget& AWindow, const std::vector<QWidget*>& AOver) {
  const QPoint origin = AWindow.mapToGlobal(QPoint(0, 0));
  QRect area(QPoint(0, 0), AWindow.size());
  for (QWidget* w : AOver) area |= QRect(w->pos() - origin, w->size());
  QPixmap canvas(area.size() * AWindow.devicePixelRatio());
  canvas.setDevicePixelRatio(AWindow.devicePixelRatio());
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawPixmap(-area.topLeft(), AWindow.grab());
  for (QWidget* w : AOver) painter.drawPixmap(w->pos() - origin - area.topLeft(), w->grab());
  return canvas;
}

// The window with a menu of its menu bar open, and a submenu of it if given.
void MenuShot(QMainWindow& AWindow, const char* AMenu, const char* ASubmenu, const char* AName) {
  auto* menu = Part<QMenu>(AWindow, AMenu);
  QMenuBar* bar = AWindow.menuBar();
  const QRect item = bar->actionGeometry(menu->menuAction());
  // Popped up directly: a highlight in the menu bar would come and go with timing.
  std::vector<QMenu*> open{menu};
  menu->popup(bar->mapToGlobal(item.bottomLeft()));
  Settle();
  if (ASubmenu) {
    auto* sub = Part<QMenu>(AWindow, ASubmenu);
    menu->setActiveAction(sub->menuAction());
    Settle();
    if (!sub->isVisible()) sub->popup(menu->mapToGlobal(menu->actionGeometry(sub->menuAction()).topRight()));
    open.push_back(sub);
  }
  Settle();
  Save(Composed(AWindow, {open.begin(), open.end()}), AName);
  for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->hide();
  Settle();
}

// Types the text into the widget key by key, as the keyboard would.
void Type(QWidget& AWidget, const QString& AText) {
  for (QChar c : AText) {
    const int key = c.toUpper().unicode();  // Qt's key codes of letters and digits
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&AWidget, &press);
    QApplication::sendEvent(&AWidget, &release);
  }
}

void PressKey(QWidget& AWidget, Qt::Key AKey) {
  QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
  QApplication::sendEvent(&AWidget, &press);
}

// The reader keys dialog with the first key A typed in and the cell after it
// open, then the box that "Write All to reader" ends with, over the dialog.
void ReaderKeysShots(TfmMain& AWindow) {
  QTimer::singleShot(0, &AWindow, [&] {
    auto* dialog = AWindow.findChild<TfmRdKeys*>();
    if (!dialog) Fail("no reader keys dialog");
    Settle();
    auto* grid = Part<QTableWidget>(*dialog, "StringGrid1");
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    if (!editor) Fail("no cell editor in the reader keys dialog");
    Type(*editor, QStringLiteral("a0a1a2a3a4a5"));
    PressKey(*editor, Qt::Key_Tab);
    Shot(*dialog, "reader-keys.png");

    QTimer::singleShot(0, dialog, [dialog] {
      if (!WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, 10000))
        Fail("no box after Write All to reader");
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      Settle();
      Save(Composed(*dialog, {box}), "reader-keys-written.png");
      box->accept();
    });
    Part<QAbstractButton>(*dialog, "btnWriteAll")->click();
    Part<QAbstractButton>(*dialog, "btnCancel")->click();
  });
  AWindow.DoMifareKeys();
}

// The reader keys dialog as it opens, alone: for the pictures of the grid in
// other fonts, scales and languages.
void KeysDialogShot(TfmMain& AWindow, const char* AName) {
  QTimer::singleShot(0, &AWindow, [&AWindow, AName] {
    auto* dialog = AWindow.findChild<TfmRdKeys*>();
    if (!dialog) Fail("no reader keys dialog");
    Shot(*dialog, AName);
    Part<QAbstractButton>(*dialog, "btnCancel")->click();
  });
  AWindow.DoMifareKeys();
}

// The progress window of an update download, halfway through.
void ProgressShot(QWidget& AWindow) {
  TfmProgress progress(&AWindow);
  const TDownloadProgress step = progress.Progress();
  // It shows itself only once a download takes longer than a moment.
  if (!WaitFor([&] { return step(1501184, 3002368) && progress.isVisible(); }, 5000))
    Fail("the progress window did not show");
  Shot(progress, "update-progress.png");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // "--keys NAME": only the reader keys dialog, into NAME.
  const char* keysShot = nullptr;
  if (argc >= 3 && std::string(argv[1]) == "--keys") {
    keysShot = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) Fail("usage: help-shots [--keys NAME] WORKDIR OUTDIR [PAGE...]");
  const std::string work = argv[1];
  g_sOut = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(g_sOut);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setWindowIcon(MainIcon());
  LoadHtmlHelp();

  // A Lanyx-K1 of the newer firmware in Wiegand 26, as a new user meets it.
  readersim::TReaderSimOptions sim;
  sim.m_sLink = work + "/virtual-reader";
  sim.m_nInfo = 0x00030201;
  sim.m_nMode = 1;
  sim.m_fPacing = false;
  readersim::TReaderSim reader(sim);
  reader.Start();
  ::setenv("PELLOX_EXTRA_PORTS", sim.m_sLink.c_str(), 1);
  // A home of its own, so that the Options menu names the log as a user's "~/.config/...".
  ::setenv("HOME", (work + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (work + "/home/.config").c_str(), 1);

  g_oAppConfig = std::make_unique<TAppConfig>();
  g_oAppConfig->SetFileName(GetAppDataDir(false) + "/Pellox.xml");
  int status = 0;
  {
    TfmMain win;
    if (win.InitFailed()) Fail("the port library did not start");
    TfmAbout about(&win);
    fmAbout = &about;
    win.show();
    if (!WaitFor([&] { return win.CurrDoc().Opened() && !win.CurrPort().empty(); }, 10000))
      Fail("the virtual reader was not found");
    if (keysShot) {
      KeysDialogShot(win, keysShot);
    } else {
      Part<QAbstractButton>(win, "btnRead")->click();
      Settle();
      Shot(win, "main-window.png");

      MenuShot(win, "miFile", nullptr, "menu-file.png");
      MenuShot(win, "miReader", "miPort", "menu-reader-port.png");
      MenuShot(win, "miOptions", nullptr, "menu-options.png");
      MenuShot(win, "miView", "miLanguage", "menu-view-language.png");
      MenuShot(win, "miHelp", nullptr, "menu-help.png");

      Part<QTabWidget>(win, "pcReader")->setCurrentIndex(1);
      Shot(win, "led-page.png");
      Part<QTabWidget>(win, "pcReader")->setCurrentIndex(0);
      Part<QCheckBox>(win, "chkOutFormat")->click();
      Part<QTabWidget>(win, "pcOutFormat")->setCurrentIndex(0);
      Shot(win, "format-uid4.png");
      Part<QTabWidget>(win, "pcOutFormat")->setCurrentIndex(1);
      Shot(win, "format-uid7.png");

      about.show();
      Shot(about, "about.png");
      about.hide();

      ReaderKeysShots(win);
      ProgressShot(win);

      // A page of text, with the contents open beside it.
      if (ShowHelpFile(&win, "read-write.html")) {
        auto* help = win.findChild<TfmHelp*>();
        help->resize(700, 460);
        Shot(*help, "help-window.png");
        help->resize(1000, 700);  // the window's own size, for the pages
        auto* search = Part<QLineEdit>(*help, "edtSearch");
        for (int i = 3; i < argc; ++i) {
          const std::string arg = argv[i], words = arg.rfind("search=", 0) == 0 ? arg.substr(7) : std::string();
          if (!words.empty()) {
            search->setText(QString::fromLocal8Bit(words.c_str()));
            Shot(*help, ("help-search-" + words + ".png").c_str());
            search->clear();
            continue;
          }
          if (!ShowHelpFile(&win, arg)) Fail("no page " + arg);
          Shot(*help, ("help-" + arg + ".png").c_str());
        }
      } else {
        std::fprintf(stderr, "help-shots: no help window (help-shots.chm beside the program?)\n");
        status = 1;
      }
    }
    win.CurrDoc().SetModifyed(false);
    fmAbout = nullptr;
  }
  g_oAppConfig.reset();
  UnloadHtmlHelp();
  return status;
}
