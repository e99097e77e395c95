// The output-format editor: every user change goes straight into the record,
// a refresh never writes back.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>

#include "GuiFixture.h"
#include "LanyxK1.h"
#include "MainLogic.h"
#include "qtDialogs.h"

class TEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;

  // A window with a Lanyx-K1 document and the UID pages shown.
  void StartLanyx() {
    f->StartSim("rd0", TGuiFixture::Lanyx());
    f->SetPorts({"rd0"});
    f->NewWindow();
    QCOMPARE(f->Win().CurrDoc().RdModel(), rd_LanyxK1);
    f->Win().CurrDoc().SetChangeFormat(true);
    f->Win().CurrDoc().SetModifyed(false);
  }
  TAppDoc& Doc() { return f->Win().CurrDoc(); }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() { f.reset(); }

  void checkBoxesSetAndClearOneBit_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("uidUL");
    QTest::addColumn<uint>("before");
    QTest::addColumn<uint>("after");
    QTest::newRow("CS on UID 4") << "chk1kCS" << false << 0x35u << 0x3Du;
    QTest::newRow("DS on UID 4") << "chk1kDS" << false << 0x135u << 0x1B5u;
    QTest::newRow("WG limit") << "chkWG" << false << 0x34u << 0x35u;
    QTest::newRow("key order") << "chkUid4ChangeOrder" << false << 0x34u << 0x36u;
    QTest::newRow("head/teil on UID 7") << "chkULTeil" << true << 0x8Au << 0x8Bu;
    QTest::newRow("lower part on UID 7") << "chkULReverseLo" << true << 0x89u << 0x8Bu;
    QTest::newRow("upper part on UID 7") << "chkULReverseHi" << true << 0x8Bu << 0x8Fu;
    QTest::newRow("CS on UID 7") << "chkULCS" << true << 0x83u << 0x8Bu;
    QTest::newRow("DS on UID 7") << "chkULDS" << true << 0x0Bu << 0x8Bu;
  }
  void checkBoxesSetAndClearOneBit() {
    QFETCH(QString, box);
    QFETCH(bool, uidUL);
    QFETCH(uint, before);
    QFETCH(uint, after);
    StartLanyx();
    f->SetRecord([&](TADBaseIntf& r) { (uidUL ? r.FUidUL : r.FUid1K) = before; });
    auto* chk = f->Find<QCheckBox>(box.toLatin1().constData());
    QCOMPARE(chk->isChecked(), false);
    chk->click();
    QCOMPARE((uidUL ? f->Record().FUidUL : f->Record().FUid1K), after);
    QVERIFY(Doc().Modifyed());
    Doc().SetModifyed(false);
    chk->click();
    QCOMPARE((uidUL ? f->Record().FUidUL : f->Record().FUid1K), before);
    QVERIFY(Doc().Modifyed());
  }

  void startByteChangesOnlyBitsFourToSix() {
    StartLanyx();
    f->SetRecord([](TADBaseIntf& r) {
      r.FUidUL = 0x8B;
      r.FUid1K = 0x1FF;
    });
    f->Find<QSpinBox>("edtULOffs")->setValue(6);
    QCOMPARE(f->Record().FUidUL, 0xEBu);
    f->Find<QSpinBox>("edt1kOffs")->setValue(0);
    QCOMPARE(f->Record().FUid1K, 0x18Fu);
    QVERIFY(Doc().Modifyed());
  }

  void workModeListStoresCodes() {
    StartLanyx();
    auto* cb = f->Find<QComboBox>("cbWorkMode");
    cb->setCurrentIndex(4);
    QCOMPARE(f->Record().FMode, 7);
    cb->setCurrentIndex(8);
    QCOMPARE(f->Record().FMode, 17);
    f->SetRecord([](TADBaseIntf& r) { r.FMode = 5; });
    QCOMPARE(cb->currentIndex(), -1);
    QCOMPARE(f->Record().FMode, 5);
    QVERIFY(!Doc().Modifyed());
  }

  void sameValueDoesNotModify() {
    StartLanyx();
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 2;
      r.FUid1K = 0x08;
      r.FNoParity = true;
    });
    // The handlers run with what the record already holds: nothing changes.
    emit f->Find<QComboBox>("cbWorkMode")->currentIndexChanged(2);
    emit f->Find<QSpinBox>("edt1kOffs")->valueChanged(0);
    emit f->Find<QCheckBox>("chk1kCS")->toggled(true);
    emit f->Find<QCheckBox>("chkNoParity")->toggled(true);
    emit f->Find<QSpinBox>("edtBlockN")->valueChanged(0);
    QVERIFY(!Doc().Modifyed());
    QCOMPARE(f->Record().FUid1K, 0x08u);
    QCOMPARE(f->Record().FMode, 2);
  }

  void refreshNeverWritesBack() {
    StartLanyx();
    const TMifKey key{1, 2, 3, 4, 5, 6};
    f->SetRecord([&](TADBaseIntf& r) {
      r.FMode = 5;  // no list position
      r.FNoParity = true;
      r.FUid1K = 0xFF;
      r.FUidUL = 0xFF;
      r.FMfKey = key;
      r.FKeyBlock = 77;
    });
    QVERIFY(!Doc().Modifyed());
    QCOMPARE(f->Record().FMode, 5);
    QCOMPARE(f->Record().FUid1K, 0xFFu);
    QCOMPARE(f->Record().FUidUL, 0xFFu);
    QVERIFY(SameKey(f->Record().FMfKey, key));
    QCOMPARE(f->Record().FKeyBlock, 77);
    QCOMPARE(f->Find<QLineEdit>("edtKey")->text(), QStringLiteral("01.02.03.04.05.06"));
    QCOMPARE(f->Find<QSpinBox>("edtBlockN")->value(), 77);
    QVERIFY(f->Find<QCheckBox>("chkWG")->isChecked());
    QVERIFY(!f->Find<QCheckBox>("chk1kTeil")->isChecked());
    QVERIFY(f->Find<QCheckBox>("chk1kTeil")->isHidden());
    QCOMPARE(f->Find<QSpinBox>("edt1kOffs")->value(), 7);
  }

  void twelveDigitsStoreTheKeySixDoNot() {
    StartLanyx();
    const TMifKey old{9, 9, 9, 9, 9, 9};
    f->SetRecord([&](TADBaseIntf& r) {
      r.FMfKey = old;
      r.FKeyBlock = 4;
    });
    auto* edt = f->Find<QLineEdit>("edtKey");
    edt->setFocus();
    edt->selectAll();
    QTest::keyClicks(edt, "a1b2c3");
    QVERIFY(SameKey(f->Record().FMfKey, old));
    QVERIFY(!Doc().Modifyed());
    QTest::keyClicks(edt, "d4e5f6");
    QVERIFY(SameKey(f->Record().FMfKey, (TMifKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6})));
    QCOMPARE(f->Record().FKeyBlock, 4);
    QCOMPARE(edt->text(), QStringLiteral("A1.B2.C3.D4.E5.F6"));
    QVERIFY(Doc().Modifyed());
    QVERIFY(ShownDialogs().empty());
  }

  void blockFieldKeepsTheKey() {
    StartLanyx();
    const TMifKey key{1, 2, 3, 4, 5, 6};
    f->SetRecord([&](TADBaseIntf& r) { r.FMfKey = key; });
    f->Find<QSpinBox>("edtBlockN")->setValue(200);
    QCOMPARE(f->Record().FKeyBlock, 200);
    QVERIFY(SameKey(f->Record().FMfKey, key));
  }

  void modelChangeKeepsOptionsAndKey() {
    StartLanyx();
    auto* cb = f->Find<QComboBox>("cbRdModel");
    cb->setCurrentIndex(1);
    QCOMPARE(Doc().RdModel(), rd_Parvel2K);
    const TMifKey key{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    f->SetRecord([&](TADBaseIntf& r) {
      r.FUid1K = 0xB9;
      r.FUidUL = 0x8B;
      r.FMode = 16;
      r.FMfKey = key;
    });
    cb->setCurrentIndex(0);
    QCOMPARE(Doc().RdModel(), rd_LanyxK1);
    QCOMPARE(f->Record().FUid1K, 0xB9u);
    QCOMPARE(f->Record().FUidUL, 0x8Bu);
    QCOMPARE(f->Record().FMode, 16);
    QVERIFY(SameKey(f->Record().FMfKey, key));
    QVERIFY(Doc().Modifyed());
  }

  // The model list is the model table; whatever the model, each work mode
  // keeps its place (the language files name the items by position) and can
  // be chosen where the model offers it.
  void everyModelKeepsTheWorkModesInTheirPlaces() {
    StartLanyx();
    auto* models = f->Find<QComboBox>("cbRdModel");
    auto* modes = f->Find<QComboBox>("cbWorkMode");
    QCOMPARE(models->count(), static_cast<int>(RdModelTable().size()));
    for (int i = 0; i < models->count(); ++i) {
      const TRdModelRow& row = RdModelTable()[i];
      QCOMPARE(models->itemText(i), QString::fromUtf8(row.m_sName));
      models->setCurrentIndex(i);
      QCOMPARE(Doc().RdModel(), row.m_nModel);
      QCOMPARE(modes->count(), static_cast<int>(std::size(WorkModes)));
      auto* items = qobject_cast<QStandardItemModel*>(modes->model());
      for (int j = 0; j < modes->count(); ++j) {
        QCOMPARE(modes->itemText(j), QString::fromUtf8(WorkModes[j].m_sCaption));
        QCOMPARE(items->item(j)->isEnabled(), RdModelOffersWorkMode(row.m_nModel, WorkModes[j].m_nCode));
      }
    }
  }

  void changeFormatShowsAndHidesThePages() {
    StartLanyx();
    f->SetRecord([](TADBaseIntf& r) { r.FUid1K = 0x35; });
    auto* pages = f->Find<QTabWidget>("pcOutFormat");
    QVERIFY(pages->isVisible());
    f->Click("chkOutFormat");
    QVERIFY(!Doc().ChangeFormat());
    QVERIFY(Doc().Modifyed());
    QVERIFY(!pages->isVisible());
    QCOMPARE(f->Record().FUid1K, 0x35u);
    // The WG limit stays outside the pages and editable.
    QVERIFY(f->Find<QCheckBox>("chkWG")->isVisible());
    QVERIFY(f->Find<QCheckBox>("chkWG")->isEnabled());
  }

  void closedDocumentDisablesTheEditor() {
    StartLanyx();
    f->Find<QCheckBox>("chkNoParity")->click();
    QVERIFY(f->Win().DoCloseDoc(false));
    QVERIFY(!Doc().Opened());
    for (const char* name : {"cbWorkMode", "chkNoParity", "chkWG", "pcReader", "btnRead", "btnWrite", "btnReadState",
                             "btnSetKey", "edt1kOffs", "chkULDS", "lbInCards"})
      QVERIFY2(!f->Find<QWidget>(name)->isEnabled(), name);
    QVERIFY(f->Find<QWidget>("cbRdModel")->isEnabled());
    QCOMPARE(f->Find<QListWidget>("lbInCards")->count(), 0);
    QCOMPARE(f->Find<QComboBox>("cbRdModel")->currentIndex(), -1);
    QCOMPARE(f->Find<QComboBox>("cbWorkMode")->currentIndex(), -1);
    QVERIFY(f->Find<QCheckBox>("chkNoParity")->isChecked());  // keeps its last value
    QVERIFY(!f->Action("actRdReadConfig")->isEnabled());
  }

  void openDocumentEnablesTheEditorButNotTheLedPage() {
    StartLanyx();
    for (const char* name : {"cbWorkMode", "chkNoParity", "pcReader", "btnRead", "btnWrite", "edtKey", "chkULDS"})
      QVERIFY2(f->Find<QWidget>(name)->isEnabled(), name);
    for (const char* name : {"grRdBeep", "tracVolume", "grRdExtCon", "chkRdExtCon", "rgExtConOpt"})
      QVERIFY2(!f->Find<QWidget>(name)->isEnabled(), name);
    QCOMPARE(f->Find<QListWidget>("lbInCards")->count(), 2);
    QCOMPARE(f->Find<QComboBox>("cbRdModel")->currentText(), QStringLiteral("Lanyx-K1"));
    QVERIFY(f->Action("actRdReadConfig")->isEnabled());
  }

  void oldFirmwareSwitchesToTheOlderLayout() {
    readersim::TReaderSimOptions o = TGuiFixture::Fast();
    o.m_fOldFirmware = true;
    o.m_nInfo = 0;
    f->StartSim("rd0", o);
    f->SetPorts({"rd0"});
    f->NewWindow();
    // The port item reads the version: an old Lanyx-K1.
    f->OpenMenu("miPort");
    f->MenuItem("miPort", f->Path("rd0"))->trigger();
    QVERIFY(!f->Find<QCheckBox>("chk1kTeil")->isHidden());
    QVERIFY(f->Find<QCheckBox>("chkWG")->isHidden());
    QVERIFY(f->Find<QCheckBox>("chkUid4ChangeOrder")->isHidden());
    f->SetRecord([](TADBaseIntf& r) { r.FUid1K = 0x03; });
    QVERIFY(f->Find<QCheckBox>("chk1kTeil")->isChecked());
    f->Find<QCheckBox>("chk1kTeil")->click();
    QCOMPARE(f->Record().FUid1K, 0x02u);  // bit 1 stays as stored
  }
};

QTEST_MAIN(TEditorTest)
#include "EditorTest.moc"
