// USB adapters in the window (a faked sysfs and /dev, their nodes leading to
// virtual readers): the Port menu describes them, a document keeps the
// adapter's stable name and finds it on another socket, and Write may read
// back what it wrote (its failure goes to the status line, as a reader's).

#include <fstream>

#include "FakeSys.h"
#include "GuiFixture.h"
#include "qtDialogs.h"

namespace {

const char* const kCaption = "ttyUSB0 - FT232R USB UART (A10K3XYZ)";

}  // namespace

class TUsbPortsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  std::unique_ptr<TFakeSys> m_pSys;
  std::unique_ptr<TScopedEnv> m_pRoot;

  TAppDoc& Doc() { return f->Win().CurrDoc(); }
  std::string Node(const std::string& AName) { return m_pSys->Dev() + "/" + AName; }
  std::string ById() { return m_pSys->ById() + "/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0"; }
  // The adapter as tty AName on bus port ABus, leading to the reader ANode.
  void Plug(const std::string& AName, const std::string& ABus, const std::string& ANode) {
    m_pSys->AddUsbDevice("pci0/usb1/" + ABus, "0403", "6001", "FTDI", "FT232R USB UART", "A10K3XYZ");
    m_pSys->AddUsbSerialTty(AName, "pci0/usb1/" + ABus, ANode);
  }

private slots:
  void init() {
    f = std::make_unique<TGuiFixture>();
    m_pSys = std::make_unique<TFakeSys>(f->Path("root"));
    m_pRoot = std::make_unique<TScopedEnv>("PELLOX_PORT_ROOT", f->Path("root"));
    m_pSys->AddTty("ttyS0", "pnp0/00:01", "4", true, "/dev/zero");
  }
  void cleanup() {
    f.reset();
    m_pRoot.reset();
    m_pSys.reset();
  }

  void menuDescribesTheAdapterAndTheDocumentKeepsItsStableName() {
    readersim::TReaderSim& sim = f->StartSim("rdA", TGuiFixture::Lanyx());
    Plug("ttyUSB0", "1-1", sim.SlavePath());
    f->NewWindow();
    f->OpenMenu("miPort");
    const std::vector<std::string> texts = f->MenuTexts("miPort");
    QVERIFY(std::find(texts.begin(), texts.end(), kCaption) != texts.end());
    QVERIFY(std::find(texts.begin(), texts.end(), Node("ttyS0")) != texts.end());  // no USB: its plain name

    f->MenuItem("miPort", kCaption)->trigger();
    QCOMPARE(Doc().Port(), ById());
    QCOMPARE(f->Title(), "Quorvane - <Noname>[" + Node("ttyUSB0") + "]*");
    f->OpenMenu("miPort");
    QVERIFY(f->MenuItem("miPort", kCaption)->isChecked());
    Doc().SaveAs(f->Path("site.rcf"));

    // The next day the adapter is in another socket, another adapter on ttyUSB0.
    f->CloseWindow();
    readersim::TReaderSim& other = f->StartSim("rdO", TGuiFixture::Lanyx());
    m_pSys->Remove("ttyUSB0");
    m_pSys->AddUsbDevice("pci0/usb1/1-2", "1a86", "7523", "QinHeng", "USB Serial", nullptr);
    m_pSys->AddUsbSerialTty("ttyUSB0", "pci0/usb1/1-2", other.SlavePath());
    Plug("ttyUSB1", "1-3", sim.SlavePath());
    f->NewWindow(f->Path("site.rcf"));
    QCOMPARE(Doc().Port(), ById());
    QCOMPARE(f->Title(), "Quorvane - site.rcf[" + Node("ttyUSB1") + "]");
    const int reads = sim.FrameCount(0x2A);
    f->Click("btnRead");
    QCOMPARE(f->Status(), "Configuration read successfully.");
    QCOMPARE(sim.FrameCount(0x2A), reads + 1);
    QCOMPARE(other.FrameCount(0x2A), 0);
    f->OpenMenu("miPort");
    QVERIFY(f->MenuItem("miPort", "ttyUSB1 - FT232R USB UART (A10K3XYZ)")->isChecked());
  }

  // A document of before, naming the node itself, keeps it.
  void documentWithThePlainNodeOpensAsBefore() {
    readersim::TReaderSim& sim = f->StartSim("rdA", TGuiFixture::Lanyx());
    Plug("ttyUSB0", "1-1", sim.SlavePath());
    f->NewWindow();
    Doc().SetPort(Node("ttyUSB0"));
    Doc().SaveAs(f->Path("old.rcf"));
    f->NewWindow(f->Path("old.rcf"));
    QCOMPARE(Doc().Port(), Node("ttyUSB0"));
    QCOMPARE(f->Win().CurrPort(), Node("ttyUSB0"));
    QCOMPARE(f->Title(), "Quorvane - old.rcf[" + Node("ttyUSB0") + "]");
    f->OpenMenu("miPort");
    QVERIFY(f->MenuItem("miPort", kCaption)->isChecked());
    QVERIFY(!Doc().Modifyed());
  }

  // Off by default: Write trusts the reader's status. On (and kept in the
  // settings), a reader that forgets fails the write with the new text.
  void writeReadsBackWhenTheOptionIsOn() {
    readersim::TReaderSimOptions forgetful = TGuiFixture::Lanyx();
    forgetful.m_fForgetful = true;
    f->StartSim("rdF", forgetful);
    f->SetPorts({"rdF"});
    f->NewWindow();
    QVERIFY(!f->Action("actVerifyWrite")->isChecked());
    f->Click("btnWrite");
    QCOMPARE(f->Status(), "Configuration write successfully.");
    QVERIFY(ShownTexts().empty());

    f->Trigger("actVerifyWrite");
    f->NewWindow();
    f->OpenMenu("miOptions");
    QVERIFY(f->Action("actVerifyWrite")->isChecked());
    f->Click("btnWrite");
    QCOMPARE(f->Status(), "The reader did not keep the configuration.");
    // So do the code key and a reset.
    f->Click("btnSetKey");
    QCOMPARE(f->Status(), "The reader did not keep the configuration.");
    f->Trigger("actRdResetConfig");
    QCOMPARE(f->Status(), "The reader did not keep the configuration.");
  }
};

QTEST_MAIN(TUsbPortsTest)
#include "UsbPortsTest.moc"
