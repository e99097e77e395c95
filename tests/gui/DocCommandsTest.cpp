// New, Open, Save and Save As with the save question, the window title, the
// start document (remembered or named on the command line), the request of a second copy and the window position.

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>

#include "DlgRdKeys.h"
#include "GuiFixture.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uMyGrid.h"

class TDocCommandsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  std::vector<std::string> m_aAsked;  // the dialogs that were asked, "open" or "save"

  TAppDoc& Doc() { return f->Win().CurrDoc(); }
  // File dialogs that answer from a list; an empty answer cancels.
  void AnswerDialogs(std::vector<std::string> AAnswers) {
    auto answers = std::make_shared<std::vector<std::string>>(std::move(AAnswers));
    auto next = [this, answers](const char* AKind) {
      m_aAsked.push_back(AKind);
      if (answers->empty()) return std::string();
      std::string a = answers->front();
      answers->erase(answers->begin());
      return a;
    };
    f->Win().SetOpenDialog([next](QWidget*, const std::string&) { return next("open"); });
    f->Win().SetSaveDialog([next](QWidget*, const std::string&) { return next("save"); });
  }
  void Edit() { f->Find<QCheckBox>("chkNoParity")->click(); }
  // The request of a second copy that names APath.
  void HandOver(const std::string& APath) {
    std::u16string block(COPYDATA_PATH_UNITS, u'\0');
    const std::u16string path = QString::fromStdString(APath).toStdU16String();
    std::copy(path.begin(), path.end(), block.begin());
    f->Win().WMCopyData(COPYDATA_OPEN_DOC, COPYDATA_PATH_UNITS * sizeof(char16_t), block.data());
  }
  std::string NewDocFile(const std::string& AName) {
    TAppDoc file;
    file.New(rd_LanyxK1);
    file.SaveAs(f->Path(AName));
    return f->Path(AName);
  }
  // Runs AWhileOpen as soon as a modal window of type T is open over the window.
  template <typename T>
  void WhenModal(QTimer& VPoll, const std::function<void(T*)>& AWhileOpen) {
    connect(&VPoll, &QTimer::timeout, this, [&VPoll, AWhileOpen] {
      if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
        VPoll.stop();
        AWhileOpen(modal);
      }
    });
    VPoll.start(10);
  }

private slots:
  void init() {
    f = std::make_unique<TGuiFixture>();
    m_aAsked.clear();
  }
  void cleanup() { f.reset(); }

  void titleFollowsNameReaderAndChanges() {
    f->NewWindow();  // no reader anywhere
    QCOMPARE(f->Title(), "Quorvane - <Noname>");
    f->CloseWindow();
    f->StartSim("COM4", TGuiFixture::Lanyx());
    f->SetPorts({"COM4"});
    f->NewWindow();
    QCOMPARE(f->Title(), "Quorvane - <Noname>[" + f->Path("COM4") + "]");
    Edit();
    QCOMPARE(f->Title(), "Quorvane - <Noname>[" + f->Path("COM4") + "]*");
    f->Trigger("miPortNone");
    QCOMPARE(f->Title(), "Quorvane - <Noname>*");
    QVERIFY(f->Win().DoCloseDoc(false));
    QCOMPARE(f->Title(), "Quorvane");
  }

  void saveAsAddsTheExtensionOnlyWhenThereIsNone_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "test"
                                  << "test.rcf";
    QTest::newRow("other extension") << "test.txt"
                                     << "test.txt";
  }
  void saveAsAddsTheExtensionOnlyWhenThereIsNone() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    f->NewWindow();
    AnswerDialogs({f->Path(typed.toStdString())});
    Edit();
    f->Trigger("actFileSaveAs");
    QVERIFY(std::filesystem::exists(f->Path(saved.toStdString())));
    QCOMPARE(Doc().FileName(), f->Path(saved.toStdString()));
    QVERIFY(!Doc().Modifyed());
    QCOMPARE(f->Title(), "Quorvane - " + saved.toStdString());
  }

  void saveWithoutChangesWritesNothing() {
    f->NewWindow();
    AnswerDialogs({f->Path("a.rcf")});
    f->Trigger("actFileSave");  // unnamed: asks for a name
    QCOMPARE(m_aAsked, std::vector<std::string>{"save"});
    struct stat before {};
    QCOMPARE(stat(f->Path("a.rcf").c_str(), &before), 0);
    std::filesystem::last_write_time(f->Path("a.rcf"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    auto stamp = std::filesystem::last_write_time(f->Path("a.rcf"));
    f->Trigger("actFileSave");
    QVERIFY(std::filesystem::last_write_time(f->Path("a.rcf")) == stamp);
    QCOMPARE(m_aAsked.size(), size_t(1));
    QCOMPARE(f->Title(), "Quorvane - a.rcf");
  }

  void cancelledSaveDialogLeavesTheDocumentModified() {
    f->NewWindow();
    AnswerDialogs({});
    Edit();
    f->Trigger("actFileSave");
    QCOMPARE(m_aAsked, std::vector<std::string>{"save"});
    QVERIFY(Doc().Modifyed());
    QVERIFY(QString::fromStdString(f->Title()).endsWith("*"));
  }

  void openingAnotherDocumentAsksOnce() {
    f->NewWindow();
    AnswerDialogs({f->Path("b.rcf")});
    f->Trigger("actFileSaveAs");
    f->SetRecord([](TADBaseIntf& r) { r.FMode = 3; });
    Doc().SetModifyed(true);
    f->Record().FMode = 7;  // unsaved
    SetDialogScript({mrNo});
    AnswerDialogs({f->Path("b")});  // the open dialog adds .rcf as well
    f->Trigger("actFileOpen");
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Save changes?"});
    QCOMPARE(ShownDialogs()[0].m_eType, mtConfirmation);
    QCOMPARE(ShownDialogs()[0].m_aButtons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    QCOMPARE(Doc().FileName(), f->Path("b.rcf"));
    QCOMPARE(f->Record().FMode, 0);  // the file's value; the change is gone
    QVERIFY(!Doc().Modifyed());
  }

  void answersToTheSaveQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes") << int(mrYes) << true << true;
    QTest::newRow("no") << int(mrNo) << true << false;
    QTest::newRow("cancel") << int(mrCancel) << false << false;
  }
  void answersToTheSaveQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    QFETCH(bool, saved);
    f->NewWindow();
    AnswerDialogs({f->Path("c.rcf")});
    f->Trigger("actFileSaveAs");
    Edit();
    SetDialogScript({answer});
    QCOMPARE(f->Win().DoNewDoc(), replaced);
    QCOMPARE(Doc().FileName().empty(), replaced);
    QCOMPARE(ReadFile(f->Path("c.rcf")).find("noParity=\"True\"") != std::string::npos, saved);
    if (!replaced) QVERIFY(Doc().Modifyed() && Doc().Opened());
  }

  void yesWithACancelledSaveDialogCancels() {
    f->NewWindow();
    AnswerDialogs({});
    Edit();
    SetDialogScript({mrYes});
    QVERIFY(!f->Win().DoNewDoc());
    QCOMPARE(m_aAsked, std::vector<std::string>{"save"});
    QVERIFY(Doc().Opened() && Doc().Modifyed());
    QVERIFY(f->Find<QCheckBox>("chkNoParity")->isChecked());
    QVERIFY(f->Find<QCheckBox>("chkNoParity")->isEnabled());
  }

  void unreadableFileLeavesNoDocumentOpen() {
    f->NewWindow();
    std::filesystem::create_directory(f->Path("dir.rcf"));  // exists, cannot be read as a file
    AnswerDialogs({f->Path("dir.rcf")});
    f->Trigger("actFileOpen");
    QCOMPARE(ShownDialogs().size(), size_t(1));
    QCOMPARE(ShownDialogs()[0].m_eType, mtError);
    QVERIFY(!Doc().Opened());
    QCOMPARE(f->Title(), "Quorvane");
    QVERIFY(!f->Action("actRdReadConfig")->isEnabled());
    // Save and Save As do nothing without a document; New brings one back.
    f->Trigger("actFileSaveAs");
    QVERIFY(m_aAsked.size() == 1);
    f->Trigger("actFileNew");
    QVERIFY(Doc().Opened());
  }

  void missingFileOpensEmpty() {
    f->NewWindow();
    QVERIFY(f->Win().DoOpenDoc(f->Path("gone.rcf")));
    QVERIFY(Doc().Opened());
    QCOMPARE(Doc().RdModel(), rd_Undef);
    QCOMPARE(f->Title(), "Quorvane - gone.rcf");
  }

  // Reading never fails: a file cut short opens with what it holds, and the
  // status line says that it was damaged, also after a search found a reader.
  void damagedFileIsOpenedAndTheStatusSaysSo_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("cut");
    QTest::newRow("whole") << "" << 0;
    QTest::newRow("cut, no port") << "" << 300;
    QTest::newRow("cut, searching") << DOC_PORT_AUTO << 300;
  }
  void damagedFileIsOpenedAndTheStatusSaysSo() {
    QFETCH(QString, port);
    QFETCH(int, cut);
    f->StartSim("COM4", TGuiFixture::Lanyx());
    f->SetPorts({"COM4"});
    TAppDoc saved;
    saved.New(rd_LanyxK1);  // the reader's model: the search leaves the document as it is
    saved.SetPort(port.toStdString());
    saved.RdIntf()->FMode = 8;
    const std::string path = f->Path("site.rcf");
    saved.SaveAs(path);
    if (cut > 0) WriteFile(path, ReadFile(path).substr(0, static_cast<size_t>(cut)));
    f->NewWindow();
    QVERIFY(f->Win().DoOpenDoc(path));
    QVERIFY(Doc().Opened());
    QCOMPARE(Doc().RdIntf()->FMode, 8);
    const std::string damaged = "The file site.rcf is damaged: it was read as far as it goes.";
    QCOMPARE(f->Status() == damaged, cut > 0);
    // The search found the reader, and its text gave way to the damage.
    if (port == DOC_PORT_AUTO)
      QCOMPARE(QString::fromStdString(f->Title()),
               QString::fromStdString("Quorvane - site.rcf[" + f->Path("COM4") + "]"));
  }

  void saveDesktopReopensTheDocument() {
    f->NewWindow();
    AnswerDialogs({f->Path("desk.rcf")});
    f->Trigger("actFileSaveAs");
    f->CloseWindow();
    f->NewWindow();
    QCOMPARE(Doc().FileName(), f->Path("desk.rcf"));
    // An unsaved new document at close gives a new document next time.
    f->Trigger("actFileNew");
    f->CloseWindow();
    f->NewWindow();
    QCOMPARE(Doc().FileName(), std::string());
  }

  // A start document that cannot be read, remembered or named on the command line.
  void unreadableStartDocumentGivesANewOne_data() {
    QTest::addColumn<bool>("remembered");
    QTest::newRow("remembered") << true;
    QTest::newRow("command line") << false;
  }
  void unreadableStartDocumentGivesANewOne() {
    QFETCH(bool, remembered);
    std::filesystem::create_directory(f->Path("bad.rcf"));
    if (remembered) {
      g_oAppConfig->SetSaveDesktop(true, f->Path("bad.rcf"));
      f->NewWindow();
    } else {
      f->NewWindow(f->Path("bad.rcf"));
    }
    QCOMPARE(ShownDialogs().size(), size_t(1));
    QCOMPARE(ShownDialogs()[0].m_eType, mtError);
    QVERIFY(Doc().Opened());
    QCOMPARE(Doc().FileName(), std::string());
  }

  void commandLineDocumentReplacesTheRemembered() {
    f->NewWindow();
    AnswerDialogs({f->Path("desk.rcf"), f->Path("Мой документ.rcf")});
    f->Trigger("actFileSaveAs");
    f->Trigger("actFileSaveAs");
    f->CloseWindow();
    g_oAppConfig->SetSaveDesktop(true, f->Path("desk.rcf"));
    f->NewWindow(f->Path("Мой документ.rcf"));
    QCOMPARE(Doc().FileName(), f->Path("Мой документ.rcf"));
    QCOMPARE(f->Title(), "Quorvane - Мой документ.rcf");
    QVERIFY(ShownDialogs().empty());
  }

  void secondCopyRequest() {
    f->NewWindow();
    Edit();
    std::u16string block(261, u'\0');
    f->Win().showMinimized();
    f->Win().WMCopyData(1, 522, block.data());  // only come to the front
    QVERIFY(!f->Win().isMinimized());
    QVERIFY(Doc().Modifyed());
    QVERIFY(ShownDialogs().empty());
    f->Win().WMCopyData(2, 522, u"/x.rcf");  // not ours
    f->Win().WMCopyData(1, 100, u"/x.rcf");
    QVERIFY(ShownDialogs().empty());
    std::u16string path = QString::fromStdString(f->Path("sent.rcf")).toStdU16String();
    std::copy(path.begin(), path.end(), block.begin());
    SetDialogScript({mrNo});
    f->Win().WMCopyData(1, 522, block.data());
    // Answered before any box: the second copy must not wait for the user.
    QVERIFY(ShownDialogs().empty());
    QTRY_COMPARE(ShownTexts(), std::vector<std::string>{"Save changes?"});
    QCOMPARE(Doc().FileName(), f->Path("sent.rcf"));
  }

  // File > New asks about the changes; documents handed over meanwhile wait
  // for the answer, then the latest opens.
  void handOverWaitsForTheSaveQuestion() {
    f->NewWindow();
    Edit();
    const std::string first = NewDocFile("first.rcf"), latest = NewDocFile("latest.rcf");
    ClearDialogScript();
    QTimer poll;
    bool asked = false, alone = false, kept = false;
    WhenModal<QMessageBox>(poll, [&](QMessageBox* ABox) {
      asked = ABox->text() == QLatin1String("Save changes?");
      SetDialogScript({});  // any other box is recorded, not shown
      HandOver(first);
      HandOver(latest);
      QCoreApplication::processEvents();  // the request's own turn in the box's loop
      alone = QApplication::activeModalWidget() == ABox && ShownDialogs().empty();
      kept = Doc().FileName().empty() && Doc().Modifyed();
      for (QAbstractButton* b : ABox->buttons())
        if (ABox->buttonRole(b) == QMessageBox::NoRole) b->click();
    });
    f->Trigger("actFileNew");
    QVERIFY(asked);
    QVERIFY(alone);
    QVERIFY(kept);
    QTRY_COMPARE(Doc().FileName(), latest);
    QVERIFY(!Doc().Modifyed());
    QVERIFY(ShownDialogs().empty());  // the new document had no changes to ask about
  }

  // A key typed into the keys dialog while a document is handed over goes
  // into the document the dialog was opened on.
  void handOverWaitsForTheKeysDialog() {
    f->NewWindow();
    const std::string own = NewDocFile("own.rcf"), handed = NewDocFile("handed.rcf");
    QVERIFY(f->Win().DoOpenDoc(own));
    const TRdMfKeys handedKeys = Doc().RdIntf()->m_aRdKeys;
    QTimer poll;
    bool under = false, typed = false;
    WhenModal<TfmRdKeys>(poll, [&](TfmRdKeys* ADialog) {
      auto* grid = ADialog->findChild<TMyGrid*>(QStringLiteral("StringGrid1"));
      grid->setCurrentCell(0, 0);
      // On a busy machine the dialog is shown before it is active and its
      // cell's editor has the focus: keys typed sooner go nowhere.
      auto editor = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
      typed = QTest::qWaitForWindowActive(ADialog) && QTest::qWaitFor([&] { return editor() != nullptr; });
      if (typed) QTest::keyClicks(editor(), "0123456789AB");
      HandOver(handed);
      QCoreApplication::processEvents();
      under = Doc().FileName() != own;
      ADialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    SetDialogScript({mrYes});  // save the keys before the handed document opens
    f->Trigger("actRdKeys");
    QVERIFY(typed);
    QVERIFY(!under);
    QTRY_COMPARE(Doc().FileName(), handed);
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Save changes?"});
    QVERIFY(!Doc().Modifyed());
    QVERIFY(Doc().RdIntf()->m_aRdKeys == handedKeys);
    TAppDoc saved;
    saved.SetFileName(own);
    saved.Open();
    QVERIFY((saved.RdIntf()->m_aRdKeys[0][0] == TMifKey{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}));
  }

  // A fresh account has no documents folder: the save dialog starts in the
  // home folder with no name, where Enter saves nothing.
  void saveDialogWithoutADocumentsFolder() {
    const std::string home = f->Path("home");
    std::filesystem::create_directories(home);
    TScopedEnv homeEnv("HOME", home);
    f->NewWindow();
    f->Win().SetSaveDialog({});  // the standard dialog
    QTimer poll;
    QString folder, name = QStringLiteral("<not shown>");
    bool stays = false;
    WhenModal<QFileDialog>(poll, [&](QFileDialog* ADialog) {
      folder = ADialog->directory().absolutePath();
      if (auto* edit = ADialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = edit->text();
      QTest::keyClick(ADialog, Qt::Key_Return);
      stays = ADialog->isVisible();
      ADialog->reject();
    });
    f->Trigger("actFileSaveAs");
    QCOMPARE(folder, QString::fromStdString(home));
    QCOMPARE(name, QString());
    QVERIFY(stays);
    QVERIFY(std::filesystem::is_empty(home));
    QCOMPARE(Doc().FileName(), std::string());
  }

  void secondCopyRequestWithPathBytes() {
    f->NewWindow();
    // A Linux file name need not be UTF-8; the bytes name the file.
    const std::string path = f->Path("\xff\xfe-latin1-\xe9.rcf");
    f->Win().WMCopyData(COPYDATA_OPEN_DOC_BYTES, static_cast<uint32_t>(path.size()), path.data());
    QTRY_COMPARE(Doc().FileName(), path);
    const std::string withZero = f->Path("a.rcf") + std::string(1, '\0') + "b";
    f->Win().WMCopyData(COPYDATA_OPEN_DOC_BYTES, static_cast<uint32_t>(withZero.size()), withZero.data());
    QCoreApplication::processEvents();
    QCOMPARE(Doc().FileName(), path);
    QVERIFY(ShownDialogs().empty());
  }

  void storedPositionPlacesTheWindow_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("centred");
    QTest::newRow("none stored") << "" << true;
    QTest::newRow("only a size") << "[-1,-1,800,600]" << true;
    QTest::newRow("three numbers") << "[100,50,10]" << true;
    // Inside the offscreen screen of 800 x 600, as the whole window goes onto the screen.
    QTest::newRow("corner") << "[30,50,10,10]" << false;
  }
  void storedPositionPlacesTheWindow() {
    QFETCH(QString, stored);
    QFETCH(bool, centred);
    if (!stored.isEmpty()) g_oAppConfig->WriteString("MainWndPos", "", stored.toStdString());
    f->NewWindow();
    QRect frame = f->Win().frameGeometry();
    if (centred) {
      QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
      QVERIFY(qAbs(frame.center().x() - centre.x()) <= 2 && qAbs(frame.center().y() - centre.y()) <= 2);
    } else {
      // The client area's corner, which a frame unknown before showing cannot shift.
      const QRect client = f->Win().geometry();
      QCOMPARE(client.topLeft(), QPoint(30, 50));
      QVERIFY(client.width() > 100 && client.height() > 100);  // its own size, not the stored one
    }
  }

  void positionIsWrittenOnlyWhenItChanged() {
    f->NewWindow();
    f->Win().move(20, 40);
    const QRect client = f->Win().geometry();
    f->CloseWindow();
    TRect pos = g_oAppConfig->MainWndPos();
    QCOMPARE(pos.Left, client.left());
    QCOMPARE(pos.Top, client.top());
    QCOMPARE(pos.Right, client.width());  // the width and height, as the field stores them
    QCOMPARE(pos.Bottom, client.height());
    f->NewWindow();
    // The settings file keeps its date when the window closes where it was.
    std::filesystem::last_write_time(f->SettingsFile(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    auto stamp = std::filesystem::last_write_time(f->SettingsFile());
    f->CloseWindow();
    QVERIFY(std::filesystem::last_write_time(f->SettingsFile()) == stamp);
  }

  void exitAsksAboutChanges_data() {
    QTest::addColumn<bool>("key");
    QTest::newRow("File > Exit") << false;
    QTest::newRow("Ctrl+Q") << true;
  }
  void exitAsksAboutChanges() {
    QFETCH(bool, key);
    f->NewWindow();
    f->Win().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f->Win()));
    Edit();
    auto exit = [&] {
      if (key)
        QTest::keyClick(&f->Win(), Qt::Key_Q, Qt::ControlModifier);
      else
        f->Trigger("actFileExit");
    };
    SetDialogScript({mrCancel});
    exit();
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Save changes?"});
    QVERIFY(f->Win().isVisible());
    QVERIFY(Doc().Opened());
    SetDialogScript({mrNo});
    exit();
    QVERIFY(!f->Win().isVisible());
  }
};

QTEST_MAIN(TDocCommandsTest)
#include "DocCommandsTest.moc"
