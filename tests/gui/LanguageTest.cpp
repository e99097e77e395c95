// The Language menu: files beside the program, the automatic choice by the
// system language, the stored choice, and a switch that leaves the document
// alone.

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <filesystem>
#include <fstream>

#include "GuiFixture.h"
#include "MainLogic.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uUtils.h"

namespace {

// "Languages" beside the test program, named after it as the program's own are.
std::string LangDir() { return QCoreApplication::applicationDirPath().toStdString() + "/Languages"; }
std::string LangFile(const std::string& AName) {
  return ExtractFileTitle(QCoreApplication::applicationFilePath().toStdString()) + "-" + AName + ".lng";
}

void WriteLang(const std::string& AName, const std::string& AText) {
  std::filesystem::create_directories(LangDir());
  std::ofstream out(LangDir() + "/" + LangFile(AName), std::ios::binary);
  out << "\xEF\xBB\xBF" << AText;  // UTF-8 with a byte-order mark
}

const char* const kRussian =
    "[Global]\r\nTitle=Russian\r\nLangId=0419\r\n"
    "[Forms]\r\nTfmMain-btnRead-Caption=\xD0\xA7\xD0\xB8\xD1\x82\xD0\xB0\xD1\x82\xD1\x8C\r\n"
    "[Strings]\r\nStr3=\xD0\x90\xD0\xB2\xD1\x82\xD0\xBE\r\n";

// A shipped language file beside the test program.
void CopyShipped(const std::string& AName) {
  std::filesystem::create_directories(LangDir());
  std::filesystem::copy_file(std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-" + AName + ".lng",
                             LangDir() + "/" + LangFile(AName), std::filesystem::copy_options::overwrite_existing);
}

// The width a combo box needs for its longest item, as the style draws it.
int NeededWidth(const QComboBox* ABox) {
  int text = 0;
  for (int i = 0; i < ABox->count(); ++i)
    text = std::max(text, ABox->fontMetrics().horizontalAdvance(ABox->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(ABox);
  return ABox->style()
      ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, ABox->fontMetrics().height()), ABox)
      .width();
}

}  // namespace

class TLanguageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;

  QString ReadCaption() { return f->Find<QPushButton>("btnRead")->text(); }
  QAction* LangItem(const std::string& AText) { return f->MenuItem("miLanguage", AText); }
  // Every caption, list item and action text of the main window.
  QStringList WindowTexts() {
    QStringList texts;
    for (const QWidget* w : f->Win().findChildren<QWidget*>()) {
      if (const auto* box = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < box->count(); ++i) texts << w->objectName() + "=" + box->itemText(i);
      else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        texts << w->objectName() + "=" + button->text();
      else if (const auto* label = qobject_cast<const QLabel*>(w); label && w->objectName() != "labStatus")
        texts << w->objectName() + "=" + label->text();
    }
    for (const QAction* a : f->Win().findChildren<QAction*>()) texts << a->objectName() + "=" + a->text();
    return texts;
  }

private slots:
  void init() {
    std::filesystem::remove_all(LangDir());
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    f = std::make_unique<TGuiFixture>();
  }
  void cleanup() {
    f.reset();
    std::filesystem::remove_all(LangDir());
    setenv("LC_ALL", "C", 1);
  }

  void systemLanguageIsLoadedWhenNoneIsStored() {
    WriteLang("Russian", kRussian);
    f->NewWindow();
    QCOMPARE(ReadCaption(), QStringLiteral("Читать"));
    f->OpenMenu("miLanguage");
    QCOMPARE(f->MenuTexts("miLanguage"), (std::vector<std::string>{"Авто (Russian)", "Russian"}));
    QVERIFY(f->Action("miLanguageAuto")->isChecked());
  }

  void withoutFilesOnlyAutoRemains() {
    f->NewWindow();
    f->OpenMenu("miLanguage");
    QCOMPARE(f->MenuTexts("miLanguage"), std::vector<std::string>{"Auto"});
    f->Trigger("miLanguageAuto");
    QCOMPARE(ReadCaption(), QStringLiteral("Read"));
    QVERIFY(ShownDialogs().empty());
  }

  void otherSystemLanguageMakesAutoPlain() {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    WriteLang("Russian", kRussian);
    f->NewWindow();
    QCOMPARE(ReadCaption(), QStringLiteral("Read"));
    f->OpenMenu("miLanguage");
    QCOMPARE(f->MenuTexts("miLanguage"), (std::vector<std::string>{"Auto", "Russian"}));
  }

  void choiceIsStoredAndAutoRemovesIt() {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    WriteLang("Russian", kRussian);
    f->NewWindow();
    f->OpenMenu("miLanguage");
    LangItem("Russian")->trigger();
    QCOMPARE(ReadCaption(), QStringLiteral("Читать"));
    QCOMPARE(g_oAppConfig->Language(), LangFile("Russian"));
    f->OpenMenu("miLanguage");
    QVERIFY(LangItem("Russian")->isChecked());
    QVERIFY(!f->Action("miLanguageAuto")->isChecked());
    f->Trigger("miLanguageAuto");
    QCOMPARE(g_oAppConfig->ReadString("", "lang_id", "<none>"), "<none>");
    // The texts stay as the last language left them; the messages are built-in again.
    QCOMPARE(ReadCaption(), QStringLiteral("Читать"));
    f->OpenMenu("miLanguage");
    QCOMPARE(f->Action("miLanguageAuto")->text(), QStringLiteral("Auto"));
  }

  // Qt's own texts (here the edit fields' context menu, which the file
  // dialogs and spin boxes share) follow the interface language, both ways.
  void qtTextsFollowTheLanguage_data() {
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("undo");  // the first item of an edit field's context menu
    QTest::newRow("Russian system, Auto") << "ru_RU.UTF-8"
                                          << "&Отменить действие";
    QTest::newRow("German system, Auto") << "de_DE.UTF-8"
                                         << "&Undo";
  }
  void qtTextsFollowTheLanguage() {
    QFETCH(QString, system);
    QFETCH(QString, undo);
    setenv("LC_ALL", system.toUtf8().constData(), 1);
    WriteLang("Russian", kRussian);
    WriteLang("English", "[Global]\r\nTitle=English\r\nLangId=0409\r\n");
    f->NewWindow();
    auto undoText = [] {
      QLineEdit edit;
      std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
      return menu->actions().value(0) ? menu->actions().value(0)->text().section(u'\t', 0, 0) : QString();
    };
    QCOMPARE(undoText(), undo);
    f->OpenMenu("miLanguage");
    LangItem("Russian")->trigger();
    QCOMPARE(undoText(), QStringLiteral("&Отменить действие"));
    f->OpenMenu("miLanguage");
    LangItem("English")->trigger();
    QCOMPARE(undoText(), QStringLiteral("&Undo"));
    f->CloseWindow();
    QCOMPARE(undoText(), QStringLiteral("&Undo"));  // the window takes its translator with it
  }

  void storedChoiceIsLoadedAtStart() {
    WriteLang("Russian", kRussian);
    g_oAppConfig->SetLanguage("<internal>");
    f->NewWindow();
    QCOMPARE(ReadCaption(), QStringLiteral("Read"));  // the built-in texts, whatever the system
    f->CloseWindow();
    g_oAppConfig->SetLanguage(LangFile("Russian"));
    setenv("LC_ALL", "C", 1);
    f->NewWindow();
    QCOMPARE(ReadCaption(), QStringLiteral("Читать"));
  }

  void switchLeavesTheDocumentAlone() {
    setenv("LC_ALL", "C", 1);
    WriteLang("Russian", kRussian);
    f->NewWindow();
    f->Win().CurrDoc().SetRdModel(rd_Parvel3K);
    f->SetRecord([](TADBaseIntf& r) {
      r.FMode = 5;
      r.FUid1K = 0xFF;
      r.FMfKey = {1, 2, 3, 4, 5, 6};
    });
    f->Win().CurrDoc().SetModifyed(true);
    const std::string title = f->Title();
    const std::string status = f->Status();
    f->OpenMenu("miLanguage");
    LangItem("Russian")->trigger();
    QCOMPARE(ReadCaption(), QStringLiteral("Читать"));
    QVERIFY(f->Win().CurrDoc().Modifyed());
    QCOMPARE(f->Record().FMode, 5);
    QCOMPARE(f->Record().FUid1K, 0xFFu);
    QCOMPARE(f->Record().FMfKey, (TMifKey{1, 2, 3, 4, 5, 6}));
    QCOMPARE(f->Title(), title);
    QCOMPARE(f->Status(), status);
    f->Win().CurrDoc().SetModifyed(false);
    f->OpenMenu("miLanguage");
    f->Trigger("miLanguageAuto");
    QVERIFY(!f->Win().CurrDoc().Modifyed());
  }

  // A live switch lays the window out as a start in that language does:
  // every item of the lists fits, and the status line follows.
  void liveSwitchLaysTheWindowOutAsAStart_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("to Russian") << "English"
                                << "Russian";
    QTest::newRow("back to English") << "Russian"
                                     << "English";
  }
  void liveSwitchLaysTheWindowOutAsAStart() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    setenv("LC_ALL", "C", 1);
    CopyShipped("English");
    CopyShipped("Russian");
    g_oAppConfig->SetLanguage(LangFile(to.toStdString()));
    f->NewWindow();
    const QSize started = f->Win().size();
    f->CloseWindow();
    g_oAppConfig->SetLanguage(LangFile(from.toStdString()));
    f->NewWindow();
    QCOMPARE(f->Status(), LoadResString(rsNoReaderFound));  // the fixture's reader never answers
    const std::string before = f->Status();
    f->OpenMenu("miLanguage");
    QAction* item = LangItem(to == QLatin1String("Russian") ? "Русский" : "English");
    QVERIFY(item);
    item->trigger();
    QTRY_COMPARE(f->Win().size(), started);
    for (const char* name : {"cbRdModel", "cbWorkMode"}) {
      auto* box = f->Find<QComboBox>(name);
      QVERIFY2(box->width() >= NeededWidth(box),
               qPrintable(QStringLiteral("%1: %2 of %3 pixels").arg(name).arg(box->width()).arg(NeededWidth(box))));
    }
    QVERIFY(f->Status() != before);
    QCOMPARE(f->Status(), LoadResString(rsNoReaderFound));
  }

  // A switch back gives every text its own again, also those that the other
  // language's file translates and this one's leaves out (the English file
  // names only the first work mode).
  void switchBackLeavesNoTextOfTheOther() {
    setenv("LC_ALL", "C", 1);
    CopyShipped("English");
    CopyShipped("Russian");
    g_oAppConfig->SetLanguage(LangFile("English"));
    f->NewWindow();
    // The menu's items are named as it opens.
    f->OpenMenu("miLanguage");
    const QStringList english = WindowTexts();
    LangItem("Русский")->trigger();
    QVERIFY(WindowTexts() != english);
    f->OpenMenu("miLanguage");
    LangItem("English")->trigger();
    f->OpenMenu("miLanguage");
    QCOMPARE(WindowTexts(), english);
  }

  // Texts that change while the window works (the reader's state, the
  // status line) wrap in the width the window has: its width stays, and a
  // status of two lines takes a line more.
  void longTextsKeepTheWidth_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "English";
    QTest::newRow("Russian") << "Russian";
  }
  void longTextsKeepTheWidth() {
    QFETCH(QString, language);
    setenv("LC_ALL", "C", 1);
    CopyShipped(language.toStdString());
    g_oAppConfig->SetLanguage(LangFile(language.toStdString()));
    f->NewWindow();
    const int width = f->Win().minimumWidth();
    // Each layout passes its new size to the one above it by a posted request.
    auto fixedWidth = [&] {
      for (int level = 0; level < 8; ++level) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      return f->Win().minimumWidth();
    };
    for (int state = 0; state < 4; ++state) {
      f->SetRecord([state](TADBaseIntf& r) { r.FState = state; });
      QCOMPARE(f->StateText(), RdStateText(state));
      QCOMPARE(fixedWidth(), width);
    }
    f->Find<QLabel>("labStatus")
        ->setText(QString::fromStdString(LoadResString(rsStatusCardRefuse) + " " + LoadResString(rsStatusResources)));
    QCOMPARE(fixedWidth(), width);
  }

  void brokenLanguageFileDoesNotStopTheStart() {
    WriteLang("Broken",
              "[Global]\r\nTitle=Broken\r\nLangId=0419\r\n[Forms]\r\nTfmMain-cbWorkMode-Items.Strings(x)=?\r\n");
    g_oAppConfig->SetLanguage(LangFile("Broken"));
    f->NewWindow();
    QCOMPARE(ShownDialogs().size(), size_t(1));
    QCOMPARE(ShownDialogs()[0].m_eType, mtError);
    QVERIFY(f->Win().CurrDoc().Opened());
    QCOMPARE(ReadCaption(), QStringLiteral("Read"));
  }
};

QTEST_MAIN(TLanguageTest)
#include "LanguageTest.moc"
