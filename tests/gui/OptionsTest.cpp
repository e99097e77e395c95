// The Options menu: each switch shows its field and is written at once.

#include <filesystem>

#include "GuiFixture.h"
#include "qtDialogs.h"
#include "uAppConfig.h"

class TOptionsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;

  bool Checked(const char* AAction) {
    f->OpenMenu("miOptions");
    return f->Action(AAction)->isChecked();
  }
  std::string Attr(const std::string& APath, const std::string& AAttr) {
    return g_oAppConfig->ReadString(APath, AAttr, "<none>");
  }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() { f.reset(); }

  void switchesAreWrittenAtOnce_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("attr");
    QTest::addColumn<bool>("initial");
    QTest::newRow("one copy") << "actOneCopy"
                              << ""
                              << "one_app" << false;
    QTest::newRow("two stop bits") << "actTwoStopBits"
                                   << ""
                                   << "twoStopBits" << true;
    QTest::newRow("save desktop") << "actSaveDesktop"
                                  << "SaveDesktop"
                                  << "active" << true;
    QTest::newRow("debug log") << "actDebugLog"
                               << "Main"
                               << "debugLog" << false;
  }
  void switchesAreWrittenAtOnce() {
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(QString, attr);
    QFETCH(bool, initial);
    const QByteArray name = action.toLatin1();
    f->NewWindow();
    QCOMPARE(Checked(name), initial);
    f->Trigger(name);
    QCOMPARE(Checked(name), !initial);
    QCOMPARE(Attr(path.toStdString(), attr.toStdString()), std::string(initial ? "False" : "True"));
    f->Trigger(name);
    QCOMPARE(Checked(name), initial);
    QCOMPARE(Attr(path.toStdString(), attr.toStdString()), std::string(initial ? "True" : "False"));
  }

  void storedSwitchesAreShownAtStart() {
    g_oAppConfig->WriteString("", "one_app", "True");
    g_oAppConfig->WriteString("", "twoStopBits", "False");
    g_oAppConfig->SetSaveDesktopActive(false);
    g_oAppConfig->SetDebugLog(true);
    f->NewWindow();
    QVERIFY(Checked("actOneCopy"));
    QVERIFY(!Checked("actTwoStopBits"));
    QVERIFY(!Checked("actSaveDesktop"));
    QVERIFY(Checked("actDebugLog"));
  }

  void saveDesktopKeepsThePathOfTheDocumentOpenAtThatMoment() {
    f->NewWindow();
    f->Win().SetSaveDialog([&](QWidget*, const std::string&) { return f->Path("first.rcf"); });
    f->Trigger("actFileSaveAs");
    f->Trigger("actSaveDesktop");  // off: the stored path stays
    std::string path;
    QVERIFY(!g_oAppConfig->GetSaveDesktop(&path));
    f->Win().SetSaveDialog([&](QWidget*, const std::string&) { return f->Path("second.rcf"); });
    f->Trigger("actFileSaveAs");
    f->Trigger("actSaveDesktop");  // on: the document open now
    QVERIFY(g_oAppConfig->GetSaveDesktop(&path));
    QCOMPARE(path, f->Path("second.rcf"));
  }

  void debugLogStartsAndStopsAtOnce() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->SetPorts({"rd0"});
    f->NewWindow();
    const std::string log = std::filesystem::path(f->SettingsFile()).replace_extension(".log").string();
    QVERIFY(!std::filesystem::exists(log));
    f->Trigger("actDebugLog");
    f->Click("btnRead");
    QVERIFY(std::filesystem::exists(log));
    QVERIFY(std::filesystem::file_size(log) > 0);
    f->Trigger("actDebugLog");
    auto size = std::filesystem::file_size(log);
    f->Click("btnRead");
    f->Click("btnWrite");
    QCOMPARE(std::filesystem::file_size(log), size);
  }
};

QTEST_MAIN(TOptionsTest)
#include "OptionsTest.moc"
