// Preloaded into a Qt program by bench_startup: writes one byte to the file
// descriptor PELLOX_BENCH_MARK_FD once the first window has been exposed and
// painted, which is when its first frame is on the screen. The same for the
// floor and for Pellox, so neither needs a hook of its own. With
// PELLOX_BENCH_MARK_EXIT=1 the program ends right there, so that a profile
// (perf record) covers the start-up and nothing after it.
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

class TFirstFrame : public QObject {
public:
  TFirstFrame(QObject* AParent, int AFd) : QObject(AParent), m_hFd(AFd) {}

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Expose && AObject->isWindowType() && static_cast<QWindow*>(AObject)->isExposed()) {
      QCoreApplication::instance()->removeEventFilter(this);
      // Queued: the expose paints and flushes before the loop comes back here.
      QMetaObject::invokeMethod(this, &TFirstFrame::Mark, Qt::QueuedConnection);
    }
    return false;
  }

private:
  void Mark() {
    if (::write(m_hFd, "f", 1) != 1) std::abort();
    ::close(m_hFd);
    if (const char* end = std::getenv("PELLOX_BENCH_MARK_EXIT"); end && std::strcmp(end, "1") == 0) ::_exit(0);
  }

  int m_hFd;
};

void InstallFirstFrameMark() {
  const char* fd = std::getenv("PELLOX_BENCH_MARK_FD");
  if (!fd || !*fd) return;
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new TFirstFrame(app, std::atoi(fd)));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstFrameMark)
