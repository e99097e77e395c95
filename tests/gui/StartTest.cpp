// The port library's start and version check when the window is created.
// The fake port library makes VDL_Initialize and VDL_GetVersion fail.

#include <QWindow>

#include <algorithm>
#include <functional>

#include "GuiFixture.h"
#include "VandrelFake.h"
#include "qtDialogs.h"
#include "uAppUtilsGui.h"

namespace {

// Calls AOnExpose at the window's first expose, before the window handles it.
class TFirstExpose : public QObject {
public:
  TFirstExpose(QWindow* AWindow, std::function<void()> AOnExpose) : m_oOnExpose(std::move(AOnExpose)) {
    AWindow->installEventFilter(this);
  }
  bool Seen() const { return m_fSeen; }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Expose && !m_fSeen && static_cast<QWindow*>(AObject)->isExposed()) {
      m_fSeen = true;
      m_oOnExpose();
    }
    return false;
  }

private:
  std::function<void()> m_oOnExpose;
  bool m_fSeen = false;
};

}  // namespace

class TStartTest : public QObject {
  Q_OBJECT

private slots:
  void portLibraryMustStartWithItsVersion_data() {
    QTest::addColumn<int>("initResult");
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("error");
    QTest::newRow("version 1.18") << 0 << 0x00001201u << "";
    QTest::newRow("build bytes do not count") << 0 << 0x7F3A1201u << "";
    QTest::newRow("start fails") << -5 << 0x00001201u << "Initialize Vandrel.dll error -5.";
    QTest::newRow("version 1.17") << 0 << 0x00001101u << "Initialize Vandrel.dll error 0.";
    QTest::newRow("version 1.19") << 0 << 0x00001301u << "Initialize Vandrel.dll error 0.";
    QTest::newRow("version 2.18") << 0 << 0x00001202u << "Initialize Vandrel.dll error 0.";
  }
  void portLibraryMustStartWithItsVersion() {
    QFETCH(int, initResult);
    QFETCH(uint, version);
    QFETCH(QString, error);
    TGuiFixture f;
    VdlFakeForceInitResult(initResult);
    VdlFakeForceVersion(version);
    {
      TfmMain win;
      QCOMPARE(win.InitFailed(), !error.isEmpty());
      if (error.isEmpty()) {
        QVERIFY(ShownDialogs().empty());
        QVERIFY(QTest::qWaitFor([&] { return win.CurrDoc().Opened(); }, 10000));
      } else {
        QCOMPARE(ShownTexts(), std::vector<std::string>{error.toStdString()});
        QCOMPARE(ShownDialogs()[0].m_eType, mtError);
        QCOMPARE(ShownDialogs()[0].m_sCaption, "Error");
        QCOMPARE(ShownDialogs()[0].m_aButtons, std::vector<std::string>{"OK"});
        // No start document follows a failed start.
        QTest::qWait(50);
        QVERIFY(!win.CurrDoc().Opened());
      }
    }
    VdlFakeForceInitResult(0);
    VdlFakeForceVersion(0);
  }

  // Before the first frame the window icon holds only the small sizes.
  void mainIconUpToASize_data() {
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("all") << 0 << QList<int>{16, 24, 32, 48, 64, 96, 128, 256};
    QTest::newRow("up to 48") << 48 << QList<int>{16, 24, 32, 48};
    QTest::newRow("up to 20") << 20 << QList<int>{16};
  }
  void mainIconUpToASize() {
    QFETCH(int, maxSize);
    QFETCH(QList<int>, sizes);
    QList<int> found;
    for (const QSize& s : MainIcon(maxSize).availableSizes()) found.append(s.width());
    std::sort(found.begin(), found.end());
    QCOMPARE(found, sizes);
  }

  // The window's first frame comes before the start document and its port search.
  void theStartDocumentFollowsTheFirstFrame() {
    TGuiFixture f;
    TfmMain win;
    win.winId();  // the platform window, to watch from its first expose on
    bool openedAtFirstFrame = true;
    TFirstExpose watch(win.windowHandle(), [&] { openedAtFirstFrame = win.CurrDoc().Opened(); });
    win.show();
    QVERIFY(QTest::qWaitFor([&] { return win.CurrDoc().Opened(); }, 10000));
    QVERIFY(watch.Seen());
    QVERIFY(!openedAtFirstFrame);
  }
};

QTEST_MAIN(TStartTest)
#include "StartTest.moc"
