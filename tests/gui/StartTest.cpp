// The port library's start and version check when the window is created.
// The fake port library makes VDL_Initialize and VDL_GetVersion fail.

#include "GuiFixture.h"
#include "VandrelFake.h"
#include "qtDialogs.h"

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
};

QTEST_MAIN(TStartTest)
#include "StartTest.moc"
