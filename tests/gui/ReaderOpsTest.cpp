// The reader operations of the main window against the virtual reader:
// outcomes in the status line, the record, and what the reader received.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <thread>

#include "GuiFixture.h"
#include "LanyxK1.h"
#include "qtDialogs.h"
#include "uUtils.h"

// A test configures the simulator through its options, lets Start open a document on it, and puts
// known values into the record with SetRecord. It then runs one command through the window and
// compares the status line, the record and the simulator's own state. Frame counts taken before
// and after a command prove that nothing was sent.
class TReaderOpsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  // Null until Start has run; UnplugAt reads it from its own thread and therefore needs Start
  // first.
  readersim::TReaderSim* sim = nullptr;

  // A new document on which the search found the reader.
  void Start(readersim::TReaderSimOptions AOptions = TGuiFixture::Lanyx()) {
    sim = &f->StartSim("rd0", AOptions);
    f->SetPorts({"rd0"});
    f->NewWindow();
  }
  TAppDoc& Doc() { return f->Win().CurrDoc(); }
  // Unplugs the readers once the reader has received ACount frames of ACmd,
  // while the window waits for the answer.
  std::thread UnplugAt(uint8_t ACmd, int ACount) {
    // The command under test keeps the window's thread busy until it ends, so the line has to be
    // pulled from another thread. The caller starts this one before the command and must join it:
    // destroying a std::thread that is still joinable terminates the program, and its body uses f
    // and sim.
    return std::thread([this, ACmd, ACount] {
      WaitUntil([&] { return sim->FrameCount(ACmd) >= ACount; });
      f->StopSims();
    });
  }
  void ChoosePort(const std::string& AName) {
    f->OpenMenu("miPort");
    QAction* item = f->MenuItem("miPort", f->Path(AName));
    // A missing item ends this helper before it is dereferenced; the test that called it
    // continues, already marked as failed.
    QVERIFY(item);
    item->trigger();
  }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() {
    QVERIFY(QApplication::overrideCursor() == nullptr);  // the wait cursor always goes
    f.reset();
  }

  void searchFindsTheReaderOfANewDocument() {
    Start();
    QCOMPARE(f->Win().CurrPort(), f->Path("rd0"));
    QVERIFY(QString::fromStdString(f->Status()).startsWith("Reader found Lanyx-K1 v"));
    QCOMPARE(f->Title(), "Quorvane - <Noname>[" + f->Path("rd0") + "]");
  }

  void readWithoutPortAsksForOne() {
    Start();
    f->Trigger("miPortNone");
    // Taken after None was chosen, so that only frames sent by the click on Read would count.
    int frames = sim->FrameCount();
    f->Click("btnRead");
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Select port."});
    QCOMPARE(ShownDialogs().back().m_eType, mtWarning);
    QCOMPARE(sim->FrameCount(), frames);
  }

  void resetWithoutPortResetsTheDocumentSilently() {
    Start();
    f->Trigger("miPortNone");
    Doc().SetChangeFormat(true);
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 8;
      r.FUid1K = 0x35;
      r.FUidUL = 0x8B;
      r.FNoParity = true;
    });
    int frames = sim->FrameCount();
    std::string status = f->Status();
    f->Trigger("actRdResetConfig");
    QVERIFY(ShownDialogs().empty());
    QCOMPARE(sim->FrameCount(), frames);
    QCOMPARE(f->Record().FMode, 0);
    QCOMPARE(f->Record().FUid1K, 0u);
    QCOMPARE(f->Record().FUidUL, 0u);
    QVERIFY(!f->Record().FNoParity);
    QVERIFY(!Doc().ChangeFormat());
    // Without a port the reset touches the document alone, so the line keeps the text it had
    // before.
    QCOMPARE(f->Status(), status);
  }

  void resetWithPortResetsReaderAndDocument() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nMode = 8;
    o.m_nUid4 = 0x35;
    o.m_nUid7 = 0x8B;
    Start(o);
    // These values match the reader's, and both sides have to end at zero.
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 8;
      r.FUid1K = 0x35;
    });
    f->Trigger("actRdResetConfig");
    QCOMPARE(sim->Config(), (std::array<uint8_t, 3>{0, 0, 0}));
    QCOMPARE(f->Status(), "Configuration write successfully.");
    QCOMPARE(f->Record().FMode, 0);
    QCOMPARE(f->Record().FUid1K, 0u);
  }

  void portWithoutVersionAnswerStillReads() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    // The search recognises a reader by its version answer, so it passes this port over. Choosing
    // the port by hand still goes on to read the configuration, and does so once.
    o.m_aSilentCommands = {readersim::CMD_GET_VERSION};
    o.m_nMode = 9;
    Start(o);
    QCOMPARE(f->Win().CurrPort(), std::string());  // the search got no answer
    ChoosePort("rd0");
    QCOMPARE(f->Status(), std::string());
    QCOMPARE(f->Record().FMode, 9);
    QCOMPARE(Doc().Port(), f->Path("rd0"));
    QCOMPARE(sim->FrameCount(readersim::CMD_READ_CONFIG), 1);
  }

  void readStoresTheConfiguration() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nState = 1;
    o.m_nMode = 8;
    o.m_nUid4 = 0x39;
    o.m_nUid7 = 0x8B;
    Start(o);
    f->Click("btnRead");
    QCOMPARE(f->Status(), "Configuration read successfully.");
    QCOMPARE(f->Record().FMode, 8);
    QCOMPARE(f->Record().FUid1K, 0x39u);
    QCOMPARE(f->Record().FUidUL, 0x8Bu);
    // Nothing was ticked here: the options read from the reader are what turned ChangeFormat on.
    // The test of the WG bit below shows the values that turn it off.
    QVERIFY(Doc().ChangeFormat());
    QVERIFY(Doc().Modifyed());
    QCOMPARE(f->StateText(), "The reader of the code on the key sectors of the map object.");
    QVERIFY(f->Find<QCheckBox>("chk1kCS")->isChecked());
    QVERIFY(QString::fromStdString(f->Title()).endsWith("*"));
  }

  void readOfTheSameConfigurationChangesNothing() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nMode = 2;
    Start(o);
    // The record is given just what the reader will answer, so the read finds no difference and
    // the document stays unmodified.
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 2;
      r.FState = 0;
    });
    f->Trigger("actRdReadConfig");
    QCOMPARE(f->Status(), "Configuration read successfully.");
    QVERIFY(!Doc().Modifyed());
  }

  void newerFirmwareWgBitIsNoFormatChange() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nUid4 = 0x01;
    o.m_nUid7 = 0;
    Start(o);
    Doc().SetChangeFormat(true);
    f->SetRecord([](TADBaseIntf& r) { r.FUid1K = 0xF4; });
    f->Click("btnRead");
    QVERIFY(!Doc().ChangeFormat());
    // Only the lowest bit comes from the reader: 0xF4 with 0x01 taken over gives 0xF5. The other
    // bits are the document's own and survive the read.
    QCOMPARE(f->Record().FUid1K, 0xF5u);
    QVERIFY(f->Find<QCheckBox>("chkWG")->isChecked());
  }

  void writeWithoutChangeFormatSendsOnlyTheWgBit() {
    Start();
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 2;
      r.FUid1K = 0xF5;
      r.FUidUL = 0x8B;
    });
    QVERIFY(!Doc().ChangeFormat());
    f->Click("btnWrite");
    QCOMPARE(f->Status(), "Configuration write successfully.");
    // The mode is sent as it is, but 0xF5 is cut down to its lowest bit, 0x01, and 0x8B is sent as
    // 0. Compare the next test, where ChangeFormat lets all three values through.
    QCOMPARE(sim->Config(), (std::array<uint8_t, 3>{2, 0x01, 0x00}));
    QCOMPARE(f->Record().FUid1K, 0xF5u);  // the document keeps its options
  }

  void writeWithChangeFormatSendsEveryOption() {
    Start();
    Doc().SetChangeFormat(true);
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 16;
      r.FUid1K = 0x35;
      r.FUidUL = 0x8B;
    });
    f->Trigger("actRdWriteConfig");
    QCOMPARE(sim->Config(), (std::array<uint8_t, 3>{16, 0x35, 0x8B}));
  }

  void writeSavesAModifiedDocumentFirst() {
    Start();
    std::string asked;
    // An empty name stands for a cancelled dialog. The document is then still unsaved, which is
    // why it is expected to be modified after the write.
    f->Win().SetSaveDialog([&](QWidget*, const std::string& AFilter) {
      asked = AFilter;
      return std::string();  // cancelled: the write goes on
    });
    f->Find<QCheckBox>("chkNoParity")->click();
    f->Click("btnWrite");
    QCOMPARE(asked, "Documents (*.rcf)|*.rcf|All files (*.*)|*.*");
    QCOMPARE(f->Status(), "Configuration write successfully.");
    QVERIFY(Doc().Modifyed());
  }

  void faultsLeaveTheDocumentAsItWas_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("code");
    QTest::newRow("silent") << 0 << int(RD_NO_ANSWER);
    QTest::newRow("error status") << 1 << int(RD_STATUS_BASE - 3);
    QTest::newRow("bad checksum") << 2 << int(RD_BAD_ANSWER);
    QTest::newRow("short answer") << 3 << int(RD_BAD_ANSWER);
    // The code 0 marks the case whose exact text is not fixed: the test then asks only for a
    // message other than the one for success.
    QTest::newRow("unplugged") << 4 << 0;
  }
  void faultsLeaveTheDocumentAsItWas() {
    QFETCH(int, fault);
    QFETCH(int, code);
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nMode = 9;
    o.m_nUid4 = 0x35;
    switch (fault) {
      case 0: o.m_aSilentCommands = {readersim::CMD_READ_CONFIG}; break;
      case 1: o.m_aAnswerFor[readersim::CMD_READ_CONFIG] = {readersim::ST_WRONG_DATA}; break;
      // This spoils the version answer as well, so the search finds nothing and the port has to be
      // chosen by hand further down.
      case 2: o.m_fBadChecksum = true; break;
      // The status is good but the data is too short for a configuration, so it must be refused as
      // a whole; the 9 in it may not reach the record.
      case 3: o.m_aAnswerFor[readersim::CMD_READ_CONFIG] = {readersim::ST_OK, 0, 9}; break;
      case 4: o.m_nDropAfter = 1; break;  // gone after the search's answer
    }
    Start(o);
    if (fault == 2) ChoosePort("rd0");  // the search could not hear this reader
    // The values differ from the 9 and 0x35 in the reader, so even a partly stored answer would
    // show. It has to follow ChoosePort, which marks the document as modified, while the checks
    // below expect it unmodified.
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 2;
      r.FUid1K = 0x08;
    });
    f->Click("btnRead");
    if (code != 0)
      QCOMPARE(f->Status(), ResultText(code));
    else
      QVERIFY(!f->Status().empty() && f->Status() != "Configuration read successfully.");
    QCOMPARE(f->Record().FMode, 2);
    QCOMPARE(f->Record().FUid1K, 0x08u);
    QVERIFY(!Doc().Modifyed());
    QVERIFY(ShownDialogs().empty());
    // The window stays usable: the next command runs and reports again.
    f->Click("btnWrite");
    QVERIFY(!f->Status().empty());
    QVERIFY(f->Win().isEnabled());
  }

  void noiseBeforeTheAnswerIsSkipped() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nNoise = 7;
    o.m_fSplit = true;
    o.m_nMode = 3;
    Start(o);
    // Choosing the port repeats the version query and then reads the configuration, so both
    // answers have to be picked out of the noise and joined from their pieces.
    ChoosePort("rd0");
    QVERIFY(QString::fromStdString(f->Status()).startsWith("Reader found Lanyx-K1 v"));
    f->Click("btnRead");
    QCOMPARE(f->Status(), "Configuration read successfully.");
    QCOMPARE(f->Record().FMode, 3);
  }

  void readStateShowsTheReadersState() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nState = 2;
    Start(o);
    f->Click("btnReadState");
    QCOMPARE(f->StateText(), "The reader of the code on the key sectors of the initialization card.");
    // The state is not the only thing asked for: the version is queried too, and its result is
    // what the status line shows.
    QVERIFY(QString::fromStdString(f->Status()).startsWith("Reader found Lanyx-K1 v"));
  }

  void readStateWithoutPortAsksAndForgetsTheState() {
    Start();
    f->SetRecord([](TADBaseIntf& r) { r.FState = 0; });
    f->Trigger("miPortNone");
    f->Click("btnReadState");
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Select port."});
    QCOMPARE(f->StateText(), "???");
  }

  void readStateWithoutModelDoesNothing() {
    Start();
    TAppDoc file;  // no model and no port: nothing searches for a reader
    file.New(rd_Undef);
    file.SetPort(std::string());
    file.SaveAs(f->Path("nomodel.rcf"));
    QVERIFY(f->Win().DoOpenDoc(f->Path("nomodel.rcf")));
    QCOMPARE(Doc().RdModel(), rd_Undef);
    int frames = sim->FrameCount();
    f->Click("btnReadState");
    QCOMPARE(sim->FrameCount(), frames);
    QVERIFY(ShownDialogs().empty());
  }

  void applyKeyWritesTheCodeKey() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_nState = 3;
    Start(o);
    const TMifKey key{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    f->SetRecord([&](TADBaseIntf& r) {
      r.FMfKey = key;
      r.FKeyBlock = 5;
    });
    // The key and the block come from the record, and the state shown afterwards is the one the
    // simulator reports, here 3.
    f->Click("btnSetKey");
    QCOMPARE(f->Status(), "Key successfully written.");
    QCOMPARE(sim->CodeKey(), (readersim::TKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
    QCOMPARE(sim->CodeBlock(), uint8_t(5));
    QCOMPARE(f->StateText(), "The reader of the code entered on the key sectors through the RS-485.");
  }

  void failedKeyWriteLeavesTheStateUnknown() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_aAnswerFor[readersim::CMD_WRITE_CODE_KEY] = {readersim::ST_OUT_OF_RANGE};
    Start(o);
    f->SetRecord([](TADBaseIntf& r) { r.FState = 0; });
    f->Click("btnSetKey");
    QCOMPARE(f->Status(), ResultText(RD_STATUS_BASE - 4));
    QCOMPARE(f->StateText(), "???");
  }

  void codeResetWithoutPortClearsTheKey() {
    Start();
    f->SetRecord([](TADBaseIntf& r) {
      r.FMfKey = {1, 2, 3, 4, 5, 6};
      r.FKeyBlock = 9;
      r.FState = 1;
    });
    // The port is closed after the record was filled, so the reset below can act only on the
    // document: key and block become zero and the state unknown.
    f->Trigger("miPortNone");
    int frames = sim->FrameCount();
    f->Click("btnCodeReset");
    QVERIFY(SameKey(f->Record().FMfKey, TMifKey{}));
    QCOMPARE(f->Record().FKeyBlock, 0);
    QCOMPARE(f->StateText(), "???");
    QCOMPARE(f->Find<QLineEdit>("edtKey")->text(), QStringLiteral("00.00.00.00.00.00"));
    QCOMPARE(sim->FrameCount(), frames);
    QVERIFY(ShownDialogs().empty());
  }

  void codeResetWithPortResetsTheReader() {
    Start();
    f->SetRecord([](TADBaseIntf& r) {
      r.FMfKey = {1, 2, 3, 4, 5, 6};
      r.FKeyBlock = 9;
    });
    f->Click("btnCodeReset");
    QCOMPARE(f->Status(), "Key successfully written.");
    // The reader itself ends with an all-zero key and block 0. The state is known again, unlike
    // after the reset without a port.
    QCOMPARE(sim->CodeKey(), readersim::TKey{});
    QCOMPARE(sim->CodeBlock(), uint8_t(0));
    QCOMPARE(f->Record().FKeyBlock, 0);
    QCOMPARE(f->StateText(), "Reader UID");
  }

  // The line goes during the version query that choosing a port begins
  // with: the operation ends there, and the title names no port.
  void aLineLostMidOperationEndsItWithErrorPort() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    o.m_aSilentCommands = {readersim::CMD_GET_VERSION};
    Start(o);
    std::thread unplug = UnplugAt(readersim::CMD_GET_VERSION, 2);  // after the search's probe
    ChoosePort("rd0");
    // Joined before the checks, since the thread works on the fixture that cleanup destroys.
    unplug.join();
    QCOMPARE(f->Status(), "Error port.");
    QCOMPARE(f->Title(), std::string("Quorvane - <Noname>*"));  // the document took the port
  }

  // "Read state" reads the state only as best effort, but a lost line still
  // ends it with "Error port."; the title drops the port at once.
  void aLineLostDuringReadStateIsReported() {
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    // The version query is still answered, so the search finds the reader and the title names the
    // port. Only the configuration query goes unanswered, which gives the thread time to pull the
    // line while the window waits.
    o.m_aSilentCommands = {readersim::CMD_READ_CONFIG};
    Start(o);
    QCOMPARE(f->Title(), "Quorvane - <Noname>[" + f->Path("rd0") + "]");
    std::thread unplug = UnplugAt(readersim::CMD_READ_CONFIG, 1);
    f->Click("btnReadState");
    unplug.join();
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Error port."});
    QCOMPARE(f->StateText(), "???");
    QCOMPARE(f->Title(), std::string("Quorvane - <Noname>"));
  }

  void choosingAPortReportsTheReader() {
    readersim::TReaderSimOptions o = TGuiFixture::Fast();
    o.m_nInfo = INFO_PARVEL_2K;
    o.m_nMode = 7;
    Start(o);
    f->Trigger("miPortNone");
    ChoosePort("rd0");
    TRdModel model;
    bool old;
    uint32_t version;
    // The expected version is decoded from the same value the simulator was given, so the test
    // does not depend on a version number written out by hand.
    DecodeRdInfo(INFO_PARVEL_2K, model, old, version);
    QCOMPARE(f->Status(), "Reader found Parvel 2K v" + VersionText(version));
    QCOMPARE(f->Record().FMode, 7);
    QCOMPARE(Doc().Port(), f->Path("rd0"));
    // The star comes from the document having taken the chosen port in place of its former one.
    QCOMPARE(f->Title(), "Quorvane - <Noname>[" + f->Path("rd0") + "]*");
  }
};

// QTEST_MAIN supplies main() and runs the private slots as tests, with init and cleanup around
// each. The moc output is included after it because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QTEST_MAIN(TReaderOpsTest)
#include "ReaderOpsTest.moc"
