// Plug and find: a reader that comes while the window is open is found by
// itself while the port is automatic, never with a fixed port or none; a
// burst of devices starts one search; the connection's own device going is
// reported at once.

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <filesystem>

#include "GuiFixture.h"
#include "qtDialogs.h"

namespace {

const char* const kFixed = "fixed";
const char* const kNone = "none";
const char* const kConnected = "connected";

}  // namespace

class TPlugFindTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;

  TAppDoc& Doc() { return f->Win().CurrDoc(); }
  QTimer* Settle() { return f->Find<QTimer>("tmrDevSettle"); }
  std::string NoPortTitle() { return "Quorvane - <Noname>"; }
  std::string PortTitle(const std::string& AName) { return NoPortTitle() + "[" + f->Path(AName) + "]"; }
  bool Listed(const std::string& AName) {
    const std::vector<std::string> items = (f->OpenMenu("miPort"), f->MenuTexts("miPort"));
    return std::find(items.begin(), items.end(), f->Path(AName)) != items.end();
  }
  // The window's port choice, from a fresh window that has found no reader.
  void ChoosePort(const std::string& AChoice) {
    if (AChoice == kFixed) {
      TAppDoc file;
      file.New(rd_LanyxK1);
      file.SetPort(f->Path("absent"));
      file.SaveAs(f->Path("fixed.rcf"));
      QVERIFY(f->Win().DoOpenDoc(f->Path("fixed.rcf")));
    } else if (AChoice == kNone) {
      f->Trigger("miPortNone");
    } else if (AChoice == kConnected) {
      f->StartSim("rd0", TGuiFixture::Lanyx());
      QTRY_COMPARE_WITH_TIMEOUT(f->Win().CurrPort(), f->Path("rd0"), 5000);
    }
  }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() { f.reset(); }

  void readerThatComesIsFoundAndOneThatGoesIsDropped() {
    f->SetPorts({"rd0"});
    f->NewWindow();
    QCOMPARE(f->Win().CurrPort(), std::string());
    readersim::TReaderSim& sim = f->StartSim("rd0", TGuiFixture::Lanyx());
    QTRY_COMPARE_WITH_TIMEOUT(f->Win().CurrPort(), f->Path("rd0"), 5000);
    QVERIFY(QString::fromStdString(f->Status()).startsWith("Reader found Lanyx-K1 v"));
    QCOMPARE(f->Title(), PortTitle("rd0"));
    QCOMPARE(Doc().Port(), "<auto>");
    QVERIFY(ShownDialogs().empty());

    sim.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(f->Title(), NoPortTitle(), 5000);
    QCOMPARE(f->Status(), "The reader's port " + f->Path("rd0") + " was disconnected.");
    QCOMPARE(f->Win().CurrPort(), std::string());
    f->OpenMenu("miPort");
    QCOMPARE(f->Action("miPortAuto")->text(), QStringLiteral("Auto ()"));

    // Plugged in again, it is found again.
    f->StartSim("rd0", TGuiFixture::Lanyx());
    QTRY_COMPARE_WITH_TIMEOUT(f->Title(), PortTitle("rd0"), 5000);
  }

  void fixedPortKeepsItsNameWhenItsDeviceGoes() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->SetPorts({"rd0"});
    f->NewWindow();
    f->OpenMenu("miPort");
    f->MenuItem("miPort", f->Path("rd0"))->trigger();
    std::string title = f->Title();
    const std::string port = "[" + f->Path("rd0") + "]";
    QVERIFY(title.find(port) != std::string::npos);
    title.erase(title.find(port), port.size());
    f->StopSims();
    QTRY_COMPARE_WITH_TIMEOUT(f->Status(), "The reader's port " + f->Path("rd0") + " was disconnected.", 5000);
    QCOMPARE(f->Title(), title);
    QCOMPARE(f->Win().CurrPort(), f->Path("rd0"));  // the next command tries it again
  }

  // The connection's device node goes (its line not yet failed) while the menu
  // shows the items made before: the list is rebuilt, and each item still
  // chooses the port it shows.
  void deviceGoingWhileThePortMenuIsOpen() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->StartSim("rd1", TGuiFixture::Lanyx());
    f->SetPorts({"rd0", "rd1"});
    f->NewWindow();
    f->OpenMenu("miPort");
    f->MenuItem("miPort", f->Path("rd0"))->trigger();
    QCOMPARE(f->Title(), PortTitle("rd0") + "*");
    QMenu* menu = f->Find<QMenu>("miPort");
    menu->popup(f->Win().geometry().center());
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    QAction* other = f->MenuItem("miPort", f->Path("rd1"));
    QVERIFY(other);
    std::filesystem::remove(f->Path("rd0"));
    QTRY_COMPARE_WITH_TIMEOUT(f->Status(), "The reader's port " + f->Path("rd0") + " was disconnected.", 5000);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    other->trigger();
    menu->close();
    QCOMPARE(f->Win().CurrPort(), f->Path("rd1"));
    QCOMPARE(Doc().Port(), f->Path("rd1"));
    QCOMPARE(f->Title(), PortTitle("rd1") + "*");
    QVERIFY(ShownDialogs().empty());
  }

  void otherDeviceGoingKeepsTheConnection() {
    f->SetPorts({"rd0", "rd1"});
    f->NewWindow();
    ChoosePort(kConnected);
    readersim::TReaderSim& other = f->StartSim("rd1", TGuiFixture::Lanyx());
    const std::string found = f->Status();
    QSignalSpy settled(Settle(), &QTimer::timeout);
    other.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(settled.count() >= 1, 5000);
    QCOMPARE(f->Title(), PortTitle("rd0"));
    QCOMPARE(f->Status(), found);
  }

  void noSearchByItself_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("fixed port") << kFixed;
    QTest::newRow("none") << kNone;
    QTest::newRow("a reader connected") << kConnected;
  }
  void noSearchByItself() {
    QFETCH(QString, choice);
    f->SetPorts({"rd0", "new"});
    f->NewWindow();
    ChoosePort(choice.toStdString());
    const std::string title = f->Title();
    QSignalSpy settled(Settle(), &QTimer::timeout);
    readersim::TReaderSim& sim = f->StartSim("new", TGuiFixture::Lanyx());
    QTRY_VERIFY_WITH_TIMEOUT(settled.count() >= 1, 5000);
    QCOMPARE(sim.FrameCount(), 0);
    QCOMPARE(f->Title(), title);
    QVERIFY(Listed("new"));  // the list only went stale
  }

  void burstStartsOneSearch() {
    const std::vector<std::string> names = {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7"};
    f->SetPorts(names);
    f->NewWindow();
    // A quiet time long enough that a loaded test machine still plugs the
    // whole hub within one burst.
    Settle()->setInterval(3000);
    QSignalSpy settled(Settle(), &QTimer::timeout);
    readersim::TReaderSimOptions silent = TGuiFixture::Fast();
    silent.m_fSilent = true;
    std::vector<readersim::TReaderSim*> sims;
    // One adapter after the other, each seen by the window on its own.
    for (const std::string& name : names) {
      sims.push_back(&f->StartSim(name, silent));
      QVERIFY(QTest::qWaitFor([&] { return Listed(name); }, 5000));
    }
    QTRY_VERIFY_WITH_TIMEOUT(settled.count() >= 1, 10000);
    for (readersim::TReaderSim* sim : sims) QCOMPARE(sim->FrameCount(), 1);
    QCOMPARE(settled.count(), 1);
  }

  void searchWaitsForAnOpenDialog() {
    f->SetPorts({"rd0"});
    f->NewWindow();
    QDialog dialog(&f->Win());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QSignalSpy settled(Settle(), &QTimer::timeout);
    readersim::TReaderSim& sim = f->StartSim("rd0", TGuiFixture::Lanyx());
    QTRY_VERIFY_WITH_TIMEOUT(settled.count() >= 2, 5000);
    QCOMPARE(sim.FrameCount(), 0);
    dialog.close();
    QTRY_COMPARE_WITH_TIMEOUT(f->Win().CurrPort(), f->Path("rd0"), 5000);
    QCOMPARE(f->Title(), PortTitle("rd0"));
  }
};

QTEST_MAIN(TPlugFindTest)
#include "PlugFindTest.moc"
