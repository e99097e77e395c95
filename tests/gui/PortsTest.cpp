// The Port menu: the list of ports and when it is rebuilt, the three kinds of
// choice, and the port a document brings with it.

#include <filesystem>

#include "GuiFixture.h"
#include "qtDialogs.h"

class TPortsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;

  TAppDoc& Doc() { return f->Win().CurrDoc(); }
  // The port items of the menu that lie in the test's folder, in menu order.
  std::vector<std::string> PortItems() {
    std::vector<std::string> items;
    for (const std::string& t : f->MenuTexts("miPort"))
      if (t.rfind(f->Path(""), 0) == 0 && t != f->Path("idle")) items.push_back(t.substr(f->Path("").size()));
    return items;
  }
  QAction* Item(const std::string& AName) { return f->MenuItem("miPort", f->Path(AName)); }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() { f.reset(); }

  void portsAreSortedWithoutCaseCharacterByCharacter() {
    for (const char* name : {"COM2", "COM10", "COM1"}) f->StartSim(name, TGuiFixture::Lanyx());
    f->SetPorts({"COM2", "COM10", "COM1"});
    f->NewWindow();
    f->OpenMenu("miPort");
    QCOMPARE(PortItems(), (std::vector<std::string>{"COM1", "COM10", "COM2"}));
    // None, Auto and the separator come first; the marker item stays hidden.
    std::vector<std::string> texts = f->MenuTexts("miPort");
    QCOMPARE(texts[0], "None");
    QVERIFY(QString::fromStdString(texts[1]).startsWith("Auto ("));
    QCOMPARE(texts[2], "-");
    QVERIFY(f->Action("miPortList")->isVisible() == false);
  }

  void listIsRebuiltOnlyAfterADeviceChange() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->SetPorts({"rd0", "rd1"});
    f->NewWindow();
    f->OpenMenu("miPort");
    QCOMPARE(PortItems(), std::vector<std::string>{"rd0"});
    // A port that the library would now list, without a device change: the
    // menu items are rebuilt from the list the window already has.
    f->StartSim("quiet", TGuiFixture::Lanyx());
    f->SetPorts({"rd0", "rd1", "quiet"});
    f->OpenMenu("miPort");
    f->OpenMenu("miPort");
    QCOMPARE(PortItems(), std::vector<std::string>{"rd0"});
    // A watched port appears: the next opening shows both new ones.
    f->StartSim("rd1", TGuiFixture::Lanyx());
    QTRY_COMPARE_WITH_TIMEOUT((f->OpenMenu("miPort"), PortItems()), (std::vector<std::string>{"quiet", "rd0", "rd1"}),
                              5000);
  }

  void unpluggedPortDisappears() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->StartSim("rd1", TGuiFixture::Lanyx());
    f->SetPorts({"rd0", "rd1"});
    f->NewWindow();
    f->OpenMenu("miPort");
    QCOMPARE(PortItems(), (std::vector<std::string>{"rd0", "rd1"}));
    f->StopSims();
    QTRY_COMPARE_WITH_TIMEOUT((f->OpenMenu("miPort"), PortItems()), std::vector<std::string>{}, 5000);
  }

  void autoItemShowsThePortFound() {
    f->StartSim("COM3", TGuiFixture::Lanyx());
    f->SetPorts({"COM3"});
    f->NewWindow();
    f->OpenMenu("miPort");
    QCOMPARE(f->Action("miPortAuto")->text().toStdString(), "Auto (" + f->Path("COM3") + ")");
    QVERIFY(f->Action("miPortAuto")->isChecked());
    Item("COM3")->trigger();
    f->OpenMenu("miPort");
    QCOMPARE(f->Action("miPortAuto")->text(), QStringLiteral("Auto ()"));
    QVERIFY(Item("COM3")->isChecked());
    QVERIFY(!f->Action("miPortAuto")->isChecked());
    f->Trigger("miPortNone");
    f->OpenMenu("miPort");
    QVERIFY(f->Action("miPortNone")->isChecked());
    QCOMPARE(Doc().Port(), std::string());
  }

  // 32 ports (and the idle one), the only reader on the last: the menu lists
  // them all and the search of the new document finds it.
  void thirtyTwoPortsAreListedAndSearched() {
    std::vector<std::string> names;
    for (int i = 0; i < 32; ++i) {
      names.push_back("rd" + std::to_string(10 + i));
      readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
      o.m_fSilent = i < 31;
      f->StartSim(names.back(), o);
    }
    f->SetPorts(names);
    f->NewWindow();
    QCOMPARE(f->Win().CurrPort(), f->Path("rd41"));
    f->OpenMenu("miPort");
    QCOMPARE(PortItems(), names);
    QCOMPARE(f->Action("miPortAuto")->text().toStdString(), "Auto (" + f->Path("rd41") + ")");
  }

  // The search at start says how it ended, also when no reader answered.
  void startSearchWithoutReaderSaysSo() {
    f->NewWindow();  // only the fixture's reader that never answers
    QCOMPARE(f->Win().CurrPort(), std::string());
    QCOMPARE(f->Status(), std::string("No reader answered."));
    QVERIFY(ShownDialogs().empty());
  }

  void autoWithoutReaderKeepsSearching() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->SetPorts({"rd0"});
    f->NewWindow();
    f->OpenMenu("miPort");
    Item("rd0")->trigger();
    Doc().SetModifyed(false);
    f->StopSims();
    f->Trigger("miPortAuto");
    QCOMPARE(f->Win().CurrPort(), std::string());
    QCOMPARE(Doc().Port(), "<auto>");
    QVERIFY(Doc().Modifyed());
    QCOMPARE(f->Status(), std::string("No reader answered."));
    QVERIFY(ShownDialogs().empty());  // the silent reader was tried: no error
    QCOMPARE(f->Title(), "Quorvane - <Noname>*");
  }

  void autoFindsAReaderThatAppeared() {
    f->SetPorts({"rd0"});
    f->NewWindow();
    QCOMPARE(f->Win().CurrPort(), std::string());
    f->StartSim("rd0", TGuiFixture::Lanyx());
    // The user opens the menu, which lists the new port, and picks Auto.
    QTRY_COMPARE_WITH_TIMEOUT((f->OpenMenu("miPort"), PortItems()), std::vector<std::string>{"rd0"}, 5000);
    f->Trigger("miPortAuto");
    QCOMPARE(f->Win().CurrPort(), f->Path("rd0"));
    QVERIFY(QString::fromStdString(f->Status()).startsWith("Reader found Lanyx-K1 v"));
    QCOMPARE(f->Title(), "Quorvane - <Noname>[" + f->Path("rd0") + "]");
  }

  void portItemsNeedAnOpenDocument() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->SetPorts({"rd0"});
    f->NewWindow();
    QVERIFY(f->Win().DoCloseDoc(false));
    f->OpenMenu("miPort");
    Item("rd0")->trigger();
    f->Trigger("miPortAuto");
    QVERIFY(!Doc().Opened());
    QCOMPARE(Doc().Port(), "<auto>");
    f->Trigger("miPortNone");  // works without a document
    QCOMPARE(Doc().Port(), std::string());
  }

  void openingAnAutoDocumentKeepsAnAnsweringPort() {
    readersim::TReaderSim& a = f->StartSim("rdA", TGuiFixture::Lanyx());
    f->StartSim("rdB", TGuiFixture::Lanyx());
    f->SetPorts({"rdA", "rdB"});
    f->NewWindow();
    TAppDoc file;
    file.New(rd_Parvel2K);  // port "<auto>"
    file.SaveAs(f->Path("auto.rcf"));
    f->OpenMenu("miPort");
    Item("rdB")->trigger();
    Doc().SetModifyed(false);
    int framesA = a.FrameCount();
    QVERIFY(f->Win().DoOpenDoc(f->Path("auto.rcf")));
    QCOMPARE(f->Win().CurrPort(), f->Path("rdB"));
    QCOMPARE(a.FrameCount(), framesA);      // the other port was not polled
    QCOMPARE(Doc().RdModel(), rd_LanyxK1);  // the reader found decides the model
  }

  void openingAFixedPortDocumentUsesItAsItIs() {
    readersim::TReaderSim& sim = f->StartSim("rd0", TGuiFixture::Lanyx());
    f->SetPorts({"rd0"});
    f->NewWindow();
    TAppDoc file;
    file.New(rd_Parvel3K);
    file.SetPort(f->Path("rd0"));
    file.SaveAs(f->Path("fixed.rcf"));
    file.SetPort(f->Path("absent"));
    file.SaveAs(f->Path("absent.rcf"));
    int frames = sim.FrameCount();
    QVERIFY(f->Win().DoOpenDoc(f->Path("fixed.rcf")));
    QCOMPARE(f->Win().CurrPort(), f->Path("rd0"));
    QCOMPARE(sim.FrameCount(), frames);  // no probe
    QCOMPARE(Doc().RdModel(), rd_Parvel3K);
    QCOMPARE(f->Title(), "Quorvane - fixed.rcf[" + f->Path("rd0") + "]");
    // A port that is not there is still the port in use; the next command reports it.
    QVERIFY(f->Win().DoOpenDoc(f->Path("absent.rcf")));
    QCOMPARE(f->Win().CurrPort(), f->Path("absent"));
    QCOMPARE(f->Title(), "Quorvane - absent.rcf");
    f->Click("btnRead");
    QVERIFY(!f->Status().empty());
    QVERIFY(ShownDialogs().empty());
  }
};

QTEST_MAIN(TPortsTest)
#include "PortsTest.moc"
