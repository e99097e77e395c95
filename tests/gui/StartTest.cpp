// The port library's start and version check when the window is created.
// The test links the library's VDL_Initialize and VDL_GetVersion through
// --wrap of their C++ names, so that it can make them fail.

#include "GuiFixture.h"
#include "Vandrel.h"
#include "qtDialogs.h"

namespace {

int32_t g_nInitResult = 0;
uint32_t g_nVersion = 0;

}  // namespace

extern "C" {
int32_t __real__Z14VDL_InitializePvj(void* AReserved, uint32_t AFlags);
uint32_t __real__Z14VDL_GetVersionv();
int32_t __wrap__Z14VDL_InitializePvj(void* AReserved, uint32_t AFlags) {
  int32_t r = __real__Z14VDL_InitializePvj(AReserved, AFlags);
  return g_nInitResult != 0 ? g_nInitResult : r;
}
uint32_t __wrap__Z14VDL_GetVersionv() { return g_nVersion != 0 ? g_nVersion : __real__Z14VDL_GetVersionv(); }
}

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
    g_nInitResult = initResult;
    g_nVersion = version;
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
    g_nInitResult = 0;
    g_nVersion = 0;
  }
};

QTEST_MAIN(TStartTest)
#include "StartTest.moc"
