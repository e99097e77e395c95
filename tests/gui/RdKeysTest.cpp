// The reader keys dialog against the virtual reader: the grid and its editor,
// Default, OK and "Write All to reader", what reaches the wire and the record,
// failures of the reader, the main window's command and the dialog's texts.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "DlgRdKeys.h"
#include "GuiFixture.h"
#include "LanyxK1.h"
#include "Vandrel.h"
#include "qtDialogs.h"
#include "qtEditMask.h"
#include "qtLangBridge.h"
#include "rttiComponent.h"
#include "uErrors.h"
#include "uIniLanguage.h"
#include "uMyGrid.h"
#include "uReaderSession.h"

namespace {

// A table in which every key differs from every other and from the default.
TRdMfKeys Table() {
  TRdMfKeys t{};
  for (int row = 0; row < 2; ++row)
    for (int e = 0; e < 16; ++e)
      t[row][e] = {uint8_t(0x10 * row + e), uint8_t(0xA0 | e), 0x5A, 0xC3, uint8_t(row), uint8_t(e * 17)};
  return t;
}

TRdMfKeys Filled(uint8_t AByte) {
  TRdMfKeys t{};
  for (auto& row : t)
    for (auto& k : row) k.fill(AByte);
  return t;
}

std::string Shown(const TMifKey& AKey) {
  const std::string hex = KeyToHex(AKey);
  std::string s;
  for (size_t i = 0; i < hex.size(); i += 2) s += (i ? "." : "") + hex.substr(i, 2);
  return s;
}

}  // namespace

class TRdKeysTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  readersim::TReaderSim* sim = nullptr;
  std::unique_ptr<TfmRdKeys> dlg;

  // A new document whose search found the reader: the connection is open.
  void Start(readersim::TReaderSimOptions AOptions = TGuiFixture::Lanyx()) {
    sim = &f->StartSim("rd0", AOptions);
    f->SetPorts({"rd0"});
    f->NewWindow();
    QVERIFY(IsReaderPortOpen());
  }
  void StartWithoutConnection() {
    Start();
    f->Trigger("miPortNone");
    QVERIFY(!IsReaderPortOpen());
  }
  TAppDoc& Doc() { return f->Win().CurrDoc(); }
  void SetTable(const TRdMfKeys& AKeys, bool AWritten) {
    f->SetRecord([&](TADBaseIntf& r) {
      r.m_aRdKeys = AKeys;
      r.m_fRdKeyWritten = AWritten;
    });
  }

  void Open() {
    dlg = std::make_unique<TfmRdKeys>(&f->Win());
    dlg->SetDoc(&Doc());
    dlg->SetSession(&DefaultReaderSession());
    dlg->show();
    dlg->activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == dlg.get());
  }
  template <typename T>
  T* W(const char* AName) {
    T* w = dlg->findChild<T*>(QString::fromLatin1(AName));
    if (!w) qFatal("no component %s", AName);
    return w;
  }
  TMyGrid* Grid() { return W<TMyGrid>("StringGrid1"); }
  void Click(const char* AButton) { QTest::mouseClick(W<QPushButton>(AButton), Qt::LeftButton); }
  // The editor of a cell, opened as a click on it opens it.
  QLineEdit* Edit(int ACol, int ARow) {
    Grid()->setCurrentCell(ARow - 1, ACol - 1);
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
  }
  std::vector<std::string> Cells() {
    std::vector<std::string> v;
    for (int c = 1; c <= 2; ++c)
      for (int r = 1; r <= 16; ++r) v.push_back(Grid()->Cells(c, r));
    return v;
  }
  std::vector<readersim::TBytes> KeyFrames() {
    std::vector<readersim::TBytes> v;
    for (const readersim::TBytes& fr : sim->Frames())
      if (fr.size() > 3 && fr[3] == readersim::CMD_WRITE_KEY) v.push_back(fr);
    return v;
  }
  // The frames carry key A of entries 0 to 15, then key B, with the keys of ATable.
  void CompareFrames(const std::vector<readersim::TBytes>& AFrames, const TRdMfKeys& ATable) {
    for (size_t i = 0; i < AFrames.size(); ++i) {
      const int row = int(i) / 16, entry = int(i) % 16;
      readersim::TBytes data(8);
      data[0] = uint8_t(row);
      data[1] = uint8_t(entry);
      std::copy(ATable[row][entry].begin(), ATable[row][entry].end(), data.begin() + 2);
      QCOMPARE(readersim::TBytes(AFrames[i].begin() + 4, AFrames[i].end() - 2), data);
    }
  }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() {
    dlg.reset();
    QVERIFY(QApplication::overrideCursor() == nullptr);  // the wait cursor always goes
    f.reset();
  }

  void defaultSetsEveryKeyAndKeepsTheFlag_data() {
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("allDefault");
    QTest::addColumn<bool>("connected");
    QTest::newRow("written table") << true << false << false;
    QTest::newRow("unwritten table") << false << false << false;
    QTest::newRow("already the default") << true << true << false;
    QTest::newRow("written, with a connection") << true << false << true;
  }
  void defaultSetsEveryKeyAndKeepsTheFlag() {
    QFETCH(bool, written);
    QFETCH(bool, allDefault);
    QFETCH(bool, connected);
    if (connected)
      Start();
    else
      StartWithoutConnection();
    SetTable(allDefault ? Filled(0xFF) : Table(), written);
    Open();
    Click("btnDefault");
    QCOMPARE(Cells(), std::vector<std::string>(32, "FF.FF.FF.FF.FF.FF"));
    QVERIFY(dlg->isVisible());
    Click("btnOK");
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(f->Record().m_aRdKeys == Filled(0xFF));
    QCOMPARE(f->Record().m_fRdKeyWritten, written);
    QCOMPARE(Doc().Modifyed(), !allDefault);
    QVERIFY(KeyFrames().empty());  // a written table is not sent again
    QVERIFY(ShownDialogs().empty());
  }

  void editingACell_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("changed");
    const QString old = QString::fromStdString(Shown(Table()[1][2]));
    const QString same = QString::fromStdString(KeyToHex(Table()[1][2]));
    QTest::newRow("the same key") << same << "ok" << old << false;
    QTest::newRow("another key") << "A1B2C3D4E5F6"
                                 << "ok"
                                 << "A1.B2.C3.D4.E5.F6" << true;
    QTest::newRow("lower case, Enter") << "a1b2c3d4e5f6"
                                       << "enter"
                                       << "A1.B2.C3.D4.E5.F6" << true;
    QTest::newRow("other letters are not taken") << "A1xB2gC3D4zE5F6"
                                                 << "ok"
                                                 << "A1.B2.C3.D4.E5.F6" << true;
    // A text that is no whole key shows the stored key again.
    QTest::newRow("half typed") << "A1B2C3D4E5F"
                                << "ok" << old << false;
    QTest::newRow("half typed, Enter") << "A1B2C3D4E5F"
                                       << "enter" << old << false;
    QTest::newRow("Escape abandons the cell") << "A1B2C3D4E5F6"
                                              << "escape" << old << false;
    QTest::newRow("pasted four bytes") << "11223344"
                                       << "paste" << old << false;
    QTest::newRow("pasted text with other letters") << "1122GG445566"
                                                    << "paste" << old << false;
    QTest::newRow("pasted six bytes") << "112233445566"
                                      << "paste"
                                      << "11.22.33.44.55.66" << true;
  }
  void editingACell() {
    QFETCH(QString, input);
    QFETCH(QString, finish);
    QFETCH(QString, cell);
    QFETCH(bool, changed);
    StartWithoutConnection();
    SetTable(Table(), true);
    Open();
    QLineEdit* editor = Edit(2, 3);
    QVERIFY(editor);
    if (finish == "paste") {
      QApplication::clipboard()->setText(input);
      editor->paste();
    } else {
      QTest::keyClicks(editor, input);
    }
    if (finish == "escape") QTest::keyClick(editor, Qt::Key_Escape);
    if (finish == "enter") {
      QTest::keyClick(editor, Qt::Key_Return);
      QTRY_COMPARE(QString::fromStdString(Grid()->Cells(2, 3)), cell);
    }
    Click("btnOK");
    QVERIFY(!dlg->isVisible());
    QCOMPARE(QString::fromStdString(Grid()->Cells(2, 3)), cell);
    TRdMfKeys expected = Table();
    if (changed) HexToKey(cell.remove(u'.').toStdString(), expected[1][2]);
    QVERIFY(f->Record().m_aRdKeys == expected);
    QCOMPARE(f->Record().m_fRdKeyWritten, !changed);
    QCOMPARE(Doc().Modifyed(), changed);
  }

  void okWithoutConnectionStoresAndSendsNothing() {
    StartWithoutConnection();
    SetTable(Table(), true);
    Open();
    QVERIFY(!W<QPushButton>("btnWriteAll")->isEnabled());
    QTest::keyClicks(Edit(1, 16), "0123456789AB");
    Click("btnOK");
    QVERIFY(!dlg->isVisible());
    QVERIFY(KeyFrames().empty());
    TRdMfKeys expected = Table();
    expected[0][15] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    QVERIFY(f->Record().m_aRdKeys == expected);
    QVERIFY(!f->Record().m_fRdKeyWritten);
    QVERIFY(Doc().Modifyed());
    QVERIFY(QString::fromStdString(f->Title()).endsWith("*"));
  }

  void okWritesAnUnwrittenTableFirst() {
    Start();
    SetTable(Table(), false);
    Open();
    QVERIFY(W<QPushButton>("btnWriteAll")->isEnabled());
    Click("btnOK");
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    const std::vector<readersim::TBytes> frames = KeyFrames();
    QCOMPARE(frames.size(), size_t(32));
    CompareFrames(frames, Table());
    QVERIFY(sim->Keys() == Table());
    QVERIFY(f->Record().m_aRdKeys == Table());
    QVERIFY(f->Record().m_fRdKeyWritten);
    QVERIFY(Doc().Modifyed());
    QVERIFY(ShownDialogs().empty());  // OK reports nothing
  }

  void writeAllReportsAndStoresTheTable() {
    Start();
    SetTable(Filled(0xFF), false);
    Open();
    QTest::keyClicks(Edit(2, 1), "C0FFEE000001");
    Click("btnWriteAll");
    TRdMfKeys expected = Filled(0xFF);
    expected[1][0] = {0xC0, 0xFF, 0xEE, 0x00, 0x00, 0x01};
    QCOMPARE(KeyFrames().size(), size_t(32));
    CompareFrames(KeyFrames(), expected);
    QVERIFY(sim->Keys() == expected);
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Successfully."});
    QCOMPARE(ShownDialogs().back().m_eType, mtInformation);
    QVERIFY(dlg->isVisible());
    QVERIFY(f->Record().m_aRdKeys == expected);
    QVERIFY(f->Record().m_fRdKeyWritten);
    QVERIFY(Doc().Modifyed());
    // A written table is not sent again on OK.
    Click("btnOK");
    QCOMPARE(KeyFrames().size(), size_t(32));
    QVERIFY(!dlg->isVisible());
  }

  void failureLeavesRecordAndDialog_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("frames");  // frames of command 0x5F the reader received
    QTest::addColumn<int>("code");
    QTest::newRow("silent reader, Write All") << 0 << "btnWriteAll" << 3 << int(RD_NO_ANSWER);
    QTest::newRow("error status, Write All") << 1 << "btnWriteAll" << 1 << int(RD_STATUS_BASE - 3);
    QTest::newRow("error status, OK") << 1 << "btnOK" << 1 << int(RD_STATUS_BASE - 3);
    QTest::newRow("unplugged at entry 5, Write All") << 2 << "btnWriteAll" << 5 << int(VDL_E_PORT_IO);
    QTest::newRow("unplugged at entry 5, OK") << 2 << "btnOK" << 5 << int(VDL_E_PORT_IO);
  }
  void failureLeavesRecordAndDialog() {
    QFETCH(int, fault);
    QFETCH(QString, button);
    QFETCH(int, frames);
    QFETCH(int, code);
    readersim::TReaderSimOptions o = TGuiFixture::Lanyx();
    switch (fault) {
      case 0: o.m_aSilentCommands = {readersim::CMD_WRITE_KEY}; break;
      case 1: o.m_aAnswerFor[readersim::CMD_WRITE_KEY] = {readersim::ST_WRONG_DATA}; break;
      case 2: o.m_nDropAfter = 5; break;  // the search's answer and those of A1 to A4
    }
    Start(o);
    QCOMPARE(sim->AnswerCount(), 1);
    SetTable(Table(), false);
    Open();
    Click(button.toLatin1().constData());
    QCOMPARE(ShownTexts(), std::vector<std::string>{ResultText(code)});
    QCOMPARE(ShownDialogs().back().m_eType, mtError);
    QVERIFY(dlg->isVisible());
    const std::vector<readersim::TBytes> sent = KeyFrames();
    QCOMPARE(int(sent.size()), frames);
    if (fault == 0)
      for (const readersim::TBytes& fr : sent) QCOMPARE(fr, sent.front());  // the tries of entry A1
    else
      CompareFrames(sent, Table());
    QVERIFY(f->Record().m_aRdKeys == Table());
    QVERIFY(!f->Record().m_fRdKeyWritten);
    QVERIFY(!Doc().Modifyed());
    // A line that failed is closed, as after any reader command; a reader
    // that answered keeps it.
    QCOMPARE(IsReaderPortOpen(), fault != 2);
    QCOMPARE(W<QPushButton>("btnWriteAll")->isEnabled(), fault != 2);
    // The dialog still works, and Cancel stores nothing.
    Click("btnDefault");
    QCOMPARE(Cells(), std::vector<std::string>(32, "FF.FF.FF.FF.FF.FF"));
    Click("btnCancel");
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QVERIFY(f->Record().m_aRdKeys == Table());
    QVERIFY(!Doc().Modifyed());
    QCOMPARE(int(KeyFrames().size()), frames);
  }

  void parvel3kTableSurvivesOkAndReopen() {
    StartWithoutConnection();
    Doc().SetRdModel(rd_Parvel3K);
    SetTable(Table(), true);
    Open();
    QCOMPARE(Grid()->Cells(1, 1), Shown(Table()[0][0]));
    QTest::keyClicks(Edit(2, 16), "0123456789AB");
    Click("btnOK");
    TRdMfKeys expected = Table();
    expected[1][15] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    QVERIFY(f->Record().m_aRdKeys == expected);
    QVERIFY(Doc().Modifyed());

    const std::string path = f->Path("pv3k.rcf");
    Doc().SaveAs(path);
    QVERIFY(f->Win().DoOpenDoc(path));
    QCOMPARE(Doc().RdModel(), rd_Parvel3K);
    QVERIFY(f->Record().m_aRdKeys == expected);
    QVERIFY(!f->Record().m_fRdKeyWritten);
    Open();
    QCOMPARE(Grid()->Cells(2, 16), std::string("01.23.45.67.89.AB"));
  }

  // A document without a model holds no table: OK sends the one shown only
  // when the user set a key in it, and Write All always.
  void okSendsATableWithoutModelOnlyWhenSet_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("frames");
    QTest::newRow("no model, nothing typed") << int(rd_Undef) << "" << 0;
    QTest::newRow("no model, the same key typed") << int(rd_Undef) << "000000000000" << 0;
    QTest::newRow("no model, half a key typed") << int(rd_Undef) << "0123" << 0;
    QTest::newRow("no model, a key typed") << int(rd_Undef) << "0123456789AB" << 32;
    QTest::newRow("no model, Default") << int(rd_Undef) << "default" << 32;
    QTest::newRow("no model, Write All") << int(rd_Undef) << "writeall" << 32;
    QTest::newRow("Lanyx-K1, unwritten, nothing typed") << int(rd_LanyxK1) << "" << 32;
  }
  void okSendsATableWithoutModelOnlyWhenSet() {
    QFETCH(int, model);
    QFETCH(QString, action);
    QFETCH(int, frames);
    Start();
    if (model == rd_Undef)
      Doc().SetRdModel(rd_Undef);
    else
      SetTable(Filled(0), false);
    Open();
    QCOMPARE(Cells(), std::vector<std::string>(32, "00.00.00.00.00.00"));
    if (action == "default")
      Click("btnDefault");
    else if (action == "writeall")
      Click("btnWriteAll");
    else if (!action.isEmpty())
      QTest::keyClicks(Edit(2, 5), action);
    Click("btnOK");
    QVERIFY(!dlg->isVisible());
    QCOMPARE(int(KeyFrames().size()), frames);
    QCOMPARE(int(ShownDialogs().size()), action == "writeall" ? 1 : 0);
  }

  void documentWithoutModelStoresNothing() {
    StartWithoutConnection();
    Doc().SetRdModel(rd_Undef);
    Doc().SetModifyed(false);
    Open();
    QCOMPARE(Cells(), std::vector<std::string>(32, "00.00.00.00.00.00"));
    QTest::keyClicks(Edit(1, 1), "0123456789AB");
    Click("btnOK");
    QVERIFY(!dlg->isVisible());
    QVERIFY(Doc().RdIntf() == nullptr);
    QVERIFY(!Doc().Modifyed());
  }

  void destroyedWhileACellIsEdited() {
    StartWithoutConnection();
    SetTable(Table(), true);
    Open();
    QTest::keyClicks(Edit(2, 7), "0123456789AB");
    dlg.reset();  // the editor closes as the dialog goes, and reports to nobody
    QVERIFY(f->Record().m_aRdKeys == Table());
    QVERIFY(!Doc().Modifyed());
  }

  void actionFollowsTheDocument() {
    f->NewWindow();
    const std::vector<std::string> items = f->MenuTexts("miReader");
    QVERIFY(std::find(items.begin(), items.end(), "Reader keys...") != items.end());
    f->OpenMenu("miReader");
    QVERIFY(f->Action("actRdKeys")->isEnabled());
    f->Win().DoCloseDoc(false);
    f->OpenMenu("miReader");
    QVERIFY(!f->Action("actRdKeys")->isEnabled());
    f->Trigger("actFileNew");
    QVERIFY(f->Action("actRdKeys")->isEnabled());
  }

  void actionShowsOneModalDialogAndFreesIt() {
    Start();
    SetTable(Table(), true);
    bool seen = false, modal = false, owned = false, second = false;
    QString title;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* shown = qobject_cast<TfmRdKeys*>(QApplication::activeModalWidget());
      if (!shown || seen) return;
      seen = true;
      modal = shown->isModal();
      owned = shown->parent() == &f->Win();
      title = shown->windowTitle();
      try {
        f->Win().DoMifareKeys();
      } catch (const EAssertionFailed&) {
        second = true;
      }
      shown->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    poll.start(10);
    f->Trigger("actRdKeys");
    poll.stop();
    QVERIFY(seen);
    QVERIFY(modal);
    QVERIFY(owned);
    QCOMPARE(title, QStringLiteral("Reader keys"));
    QVERIFY(second);  // a second dialog while one is open is a programming error
    QVERIFY(f->Win().findChild<TfmRdKeys*>() == nullptr);
    QVERIFY(!Doc().Modifyed());
    QVERIFY(KeyFrames().empty());
  }

  void textsFollowTheLoadedLanguage() {
    f->NewWindow();
    TTempDir dir("keys-lng");
    WriteFile(dir.File("Pellox-Test.lng"),
              "\xEF\xBB\xBF[Forms]\n"
              "TfmRdKeys-Caption=Ключи считывателя\n"
              "TfmRdKeys-btnWriteAll-Caption=Записать все в считыватель\n"
              "TfmRdKeys-StringGrid1-Hint=Ключи Mifare\n"
              "[Strings]\nStr38=Ключ A\n");
    g_oLanguage->SetFileName(dir.File("Pellox-Test.lng"));
    g_oLanguage->SetLoaded(true);
    g_oLanguage->SetComponentExcludes({"TfmRdKeys-btnOK-Caption", "TfmMain-labStatus-Caption"});
    Open();
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Ключи считывателя"));
    QCOMPARE(W<QPushButton>("btnWriteAll")->text(), QStringLiteral("Записать все в считыватель"));
    QCOMPARE(W<QPushButton>("btnDefault")->text(), QStringLiteral("Default"));
    // The fixed dialog grows for a longer caption rather than cut it.
    QVERIFY(W<QPushButton>("btnWriteAll")->width() >= W<QPushButton>("btnWriteAll")->sizeHint().width());
    QCOMPARE(Grid()->Cells(1, 0), std::string("Ключ A"));
    QCOMPARE(Grid()->Cells(2, 0), std::string("Key B"));
    QCOMPARE(Grid()->Cells(0, 16), std::string("16"));
    QCOMPARE(Grid()->toolTip(), QStringLiteral("Ключи Mifare"));
    QCOMPARE(QtLangForm(dlg.get())->FindComponent("StringGrid1")->ClassName(), std::string("TMyGrid"));
    QCOMPARE(g_oLanguage->TranslateComponents().Count(), 2);
    dlg.reset();
    QCOMPARE(g_oLanguage->TranslateComponents().Count(), 1);
    QCOMPARE(g_oLanguage->ComponentExcludes(), std::vector<std::string>{"TfmMain-labStatus-Caption"});
  }

  void templateToolWritesTheDialog() {
    TTempDir dir("keys-tpl");
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.Path()));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(LNG_TEMPLATE_EXE), {QString::fromStdString(dir.File("t.lng"))});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const std::string text = ReadFile(dir.File("t.lng"));
    for (const char* line : {"TfmRdKeys-Caption=Reader keys", "TfmRdKeys-btnDefault-Caption=Default",
                             "TfmRdKeys-btnWriteAll-Caption=Write All to reader", "TfmRdKeys-btnOK-Caption=OK",
                             "TfmRdKeys-btnCancel-Caption=Cancel", "TfmMain-actRdKeys-Caption=Reader keys...",
                             "Str38=Key A", "Str39=Key B", "Str9=Successfully."})
      QVERIFY2(text.find(std::string(line) + "\r\n") != std::string::npos, line);
  }

  void editMaskConversion_data() {
    QTest::addColumn<QString>("editMask");
    QTest::addColumn<QString>("inputMask");
    QTest::newRow("key") << ">AA\\.AA\\.AA\\.AA\\.AA\\.AA;1;_"
                         << ">NN.NN.NN.NN.NN.NN;_";
    QTest::newRow("digits") << "000-99;0;*"
                            << "999-00;*";
    QTest::newRow("letters and any") << "LlCc#"
                                     << "AaXx#";
    QTest::newRow("case switches") << "<L>L<>L"
                                   << "<A>A!A";
    QTest::newRow("literals Qt reads as mask characters") << "!\\H\\0x_9"
                                                          << "\\H\\0\\x 0";
    QTest::newRow("no blank field") << "00;1"
                                    << "99";
    QTest::newRow("empty") << ""
                           << "";
  }
  void editMaskConversion() {
    QFETCH(QString, editMask);
    QFETCH(QString, inputMask);
    QCOMPARE(EditMaskToInputMask(editMask.toStdString()), inputMask);
  }
};

QTEST_MAIN(TRdKeysTest)
#include "RdKeysTest.moc"
