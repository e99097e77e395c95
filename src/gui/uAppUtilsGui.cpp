// The routines of uAppUtils that need the GUI.

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <vector>

#include "MainPlacement.h"
#include "qtDialogs.h"
#include "uAppUtilsGui.h"
#include "uErrors.h"
#include "uIniLanguage.h"
#include "uPaths.h"
#include "uUtils.h"

namespace {

bool IsWebLink(const std::string& AUrl) {
  const QString scheme = QUrl(QString::fromStdString(AUrl)).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

}  // namespace

std::string ProgramDataPath(const std::string& AName) {
  return ProgramDataBeside(QCoreApplication::applicationDirPath().toStdString(), PELLOX_DATA_FROM_PROGRAM, AName);
}

std::string HelpFileName() {
  const std::string language = g_oLanguage && g_oLanguage->Loaded() ? g_oLanguage->FileName() : std::string();
  const std::vector<std::string> names = HelpFileNames(QCoreApplication::applicationFilePath().toStdString(), language);
  std::error_code ec;
  for (const std::string& name : names) {
    const std::string path = ProgramDataPath(name);
    if (std::filesystem::exists(path, ec)) return path;
  }
  return ProgramDataPath(names.back());
}

void OpenWebLink(QWidget* AParent, const std::string& AUrl) {
  if (!IsWebLink(AUrl)) return;
  try {
    ShellOpen(AUrl, std::string(), 0);
  } catch (const Exception& e) {
    MessageDlg(AParent, e.what(), mtError, mbOK);
  }
}

namespace {

std::vector<TScreenRect> ScreenAreas() {
  std::vector<TScreenRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  return screens;
}

TScreenRect ScreenRect(const QRect& ARect) { return {ARect.x(), ARect.y(), ARect.width(), ARect.height()}; }

}  // namespace

void PlaceWindow(QWidget& AWindow, int ALeft, int ATop) {
  const TScreenRect placed = PlaceOnScreens({ALeft, ATop, AWindow.width(), AWindow.height()}, ScreenAreas());
  // The client area, which a window manager's frame, unknown before the
  // window shows, cannot shift.
  AWindow.setGeometry(placed.m_nLeft, placed.m_nTop, AWindow.width(), AWindow.height());
}

// The shown window's frame as the window manager has drawn it, which the
// widget learns only when the window next moves.
void KeepOnScreen(QWidget& AWindow) {
  QWindow* window = AWindow.windowHandle();
  if (!window) return;
  const QRect frame(window->framePosition(), AWindow.size().grownBy(window->frameMargins()));
  const TScreenRect placed = PlaceOnScreens(ScreenRect(frame), ScreenAreas());
  if (placed.m_nLeft != frame.x() || placed.m_nTop != frame.y())
    window->setFramePosition(QPoint(placed.m_nLeft, placed.m_nTop));
}

QScreen* ScreenOf(const QRect& AWindow) {
  const int index = ScreenOfWindow(ScreenRect(AWindow), ScreenAreas());
  return index >= 0 ? QGuiApplication::screens().at(index) : QGuiApplication::primaryScreen();
}

QMargins FrameMargins(const QWidget& AWindow) {
  return AWindow.windowHandle() ? AWindow.windowHandle()->frameMargins() : QMargins();
}

QSize ScreenRoom(const QScreen& AScreen, const QMargins& AFrame) {
  return AScreen.availableGeometry().size().shrunkBy(AFrame);
}

QIcon MainIcon(int AMaxSize) {
  QIcon icon;
  const QDir dir(QStringLiteral(":/_MainIcon"));
  for (const QString& name : dir.entryList(QDir::Files)) {
    const int size = name.section(u'-', -1).section(u'.', 0, 0).toInt();  // "Pellox-16.png"
    if (AMaxSize == 0 || size <= AMaxSize) icon.addFile(dir.filePath(name));
  }
  return icon;
}

namespace {

// A window that is never exposed still gets its call after this long.
constexpr int UNEXPOSED_MS = 1000;

class TAfterFirstFrame : public QObject {
public:
  TAfterFirstFrame(QWidget* AWidget, std::function<void()> AThen) : QObject(AWidget), m_oThen(std::move(AThen)) {
    AWidget->installEventFilter(this);
    QTimer::singleShot(UNEXPOSED_MS, this, [this] { Fire(); });
  }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    // Shown, the widget has its platform window, whose expose paints the first
    // frame; what is queued from there runs after it.
    if (AEvent->type() == QEvent::Show && AObject->isWidgetType()) {
      if (QWindow* window = static_cast<QWidget*>(AObject)->windowHandle()) window->installEventFilter(this);
    } else if (AEvent->type() == QEvent::Expose && AObject->isWindowType() &&
               static_cast<QWindow*>(AObject)->isExposed()) {
      QMetaObject::invokeMethod(this, &TAfterFirstFrame::Fire, Qt::QueuedConnection);
    }
    return false;
  }

private:
  void Fire() {
    if (!m_oThen) return;
    const std::function<void()> then = std::move(m_oThen);
    m_oThen = nullptr;
    then();
    deleteLater();
  }

  std::function<void()> m_oThen;
};

}  // namespace

void AfterFirstFrame(QWidget* AWidget, std::function<void()> AThen) { new TAfterFirstFrame(AWidget, std::move(AThen)); }
