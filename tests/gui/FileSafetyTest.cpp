// The main window and files: Save As asks before it replaces a file, a
// remembered document that is no regular file gives the file error at start,
// any exception of a handler is shown and the window goes on, and the debug
// log's caption and failures tell where the log really lies.

#include <QAction>
#include <QCheckBox>

#include <sys/stat.h>

#include <filesystem>
#include <new>
#include <stdexcept>

#include "GuiFixture.h"
#include "MainLogic.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uIniLanguage.h"

class TFileSafetyTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;

  TAppDoc& Doc() { return f->Win().CurrDoc(); }
  void SaveAsTo(const std::string& APath) {
    f->Win().SetSaveDialog([APath](QWidget*, const std::string&) { return APath; });
  }
  std::string LogPath() const { return f->Path("config/Veltrane/Pellox/Pellox.log"); }

private slots:
  void init() { f = std::make_unique<TGuiFixture>(); }
  void cleanup() { f.reset(); }

  void saveAsAsksBeforeReplacingAFile_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes") << int(mrYes) << true;
    QTest::newRow("no") << int(mrNo) << false;
  }
  void saveAsAsksBeforeReplacingAFile() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    const std::string target = f->Path("site.rcf");
    WriteFile(target, "an older document");
    f->NewWindow();
    f->Find<QCheckBox>("chkNoParity")->click();
    SaveAsTo(f->Path("site"));  // the extension comes after the dialog
    SetDialogScript({answer});
    f->Trigger("actFileSaveAs");
    QCOMPARE(ShownDialogs().size(), size_t(1));
    const TShownDialog& asked = ShownDialogs()[0];
    QCOMPARE(asked.m_eType, mtConfirmation);
    QCOMPARE(asked.m_sText, std::string("site.rcf already exists.\nDo you want to replace it?"));
    QCOMPARE(asked.m_aButtons, (std::vector<std::string>{"Yes", "No"}));
    QCOMPARE(asked.m_sDefault, std::string("No"));
    QCOMPARE(ReadFile(target) == "an older document", !replaced);
    QCOMPARE(Doc().FileName(), replaced ? target : std::string());
    QCOMPARE(Doc().Modifyed(), !replaced);
  }

  void saveAsOfANewNameAsksNothing() {
    f->NewWindow();
    SaveAsTo(f->Path("new"));
    SetDialogScript({});
    f->Trigger("actFileSaveAs");
    QVERIFY(ShownDialogs().empty());
    QCOMPARE(Doc().FileName(), f->Path("new.rcf"));
  }

  void rememberedDocumentThatIsAFifoGivesTheFileErrorAndANewDocument() {
    const std::string fifo = f->Path("remembered.rcf");
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    g_oAppConfig->SetSaveDesktop(true, fifo);
    f->NewWindow();
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Cannot open file \"" + fifo + "\". Not a regular file"});
    QVERIFY(Doc().Opened());
    QCOMPARE(Doc().FileName(), std::string());
  }

  void anyExceptionOfAHandlerIsShownAndTheWindowGoesOn_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("runtime error") << "runtime"
                                   << "disk on fire";
    QTest::newRow("no memory") << "memory"
                               << "Not enough memory.";
  }
  void anyExceptionOfAHandlerIsShownAndTheWindowGoesOn() {
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    f->NewWindow();
    const bool memory = kind == "memory";
    f->Win().SetSaveDialog([memory](QWidget*, const std::string&) -> std::string {
      if (memory) throw std::bad_alloc();
      throw std::runtime_error("disk on fire");
    });
    f->Trigger("actFileSaveAs");
    QCOMPARE(ShownTexts(), std::vector<std::string>{shown.toStdString()});
    QVERIFY(Doc().Opened());
  }

  void logCaptionNamesWhereTheLogLies() {
    f->NewWindow();
    QCOMPARE(f->Action("actDebugLog")->text().toStdString(), "Write Log (" + LogPath() + ")");
    // A language's caption gets the real path in place of its own.
    WriteFile(f->Path("Pellox-Test.lng"), "[Forms]\r\nTfmMain-actDebugLog-Caption=&Journal (C:\\old\\Pellox.log)\r\n");
    g_oLanguage->SetFileName(f->Path("Pellox-Test.lng"));
    g_oLanguage->SetLoaded(true);
    QCOMPARE(f->Action("actDebugLog")->text().toStdString(), "&Journal (" + LogPath() + ")");
  }

  void logThatCannotStartIsSaidInTheStatusLine() {
    f->NewWindow();
    std::filesystem::create_directories(f->Path("config/Veltrane/Pellox"));
    QCOMPARE(mkfifo(LogPath().c_str(), 0600), 0);
    f->Trigger("actDebugLog");
    QCOMPARE(f->Status(), "Cannot open the log file " + LogPath() + ": Not a regular file.");
    f->Trigger("actDebugLog");
  }

  // At start the status line is cleared, so the stored switch's failure comes in a box.
  void logThatCannotStartAtStartIsSaidInABox() {
    std::filesystem::create_directories(f->Path("config/Veltrane/Pellox"));
    QCOMPARE(mkfifo(LogPath().c_str(), 0600), 0);
    g_oAppConfig->SetDebugLog(true);
    f->NewWindow();
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Cannot open the log file " + LogPath() + ": Not a regular file."});
    QCOMPARE(ShownDialogs()[0].m_eType, mtWarning);
  }
};

QTEST_MAIN(TFileSafetyTest)
#include "FileSafetyTest.moc"
