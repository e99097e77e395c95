// The About box: its version line (built twice, with and without the version
// note of the executable), the two links, its place in the language engine,
// and the captions that the shipped language files give it and the help
// window.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

#include "DlgAbout.h"
#include "DlgHelp.h"
#include "GuiFixture.h"
#include "HelpTestSupport.h"
#include "qtDialogs.h"
#include "uAppConst.h"
#include "uIniLanguage.h"

namespace {

std::string Shipped(const std::string& AName) {
  return std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-" + AName + ".lng";
}

QString Text(QWidget* AForm, const char* AName) {
  auto* w = AForm->findChild<QWidget*>(QString::fromLatin1(AName));
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->placeholderText();
  qFatal("no text of %s", AName);
}

}  // namespace

class TAboutTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TTempDir> m_pDir;
  void Load(const std::string& AFile) {
    g_oLanguage->SetLoaded(false);
    g_oLanguage->SetFileName(AFile);
    g_oLanguage->SetLoaded(true);
  }

private slots:
  void init() {
    m_pDir = std::make_unique<TTempDir>();
    g_oLanguage = std::make_unique<TIniLanguage>();
    SetDialogScript({});
  }
  void cleanup() {
    g_oLanguage.reset();
    m_pDir.reset();
    ClearDialogScript();
  }

  void versionLineIsRebuiltAtEveryShowing() {
    TfmAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About Quorvane"));
    about.show();
    QCOMPARE(Text(&about, "labVersion"), QStringLiteral(ABOUT_VERSION_LINE));
    QCOMPARE(Text(&about, "labAppName"), QStringLiteral("Quorvane"));
    const QPixmap logo = about.findChild<QLabel*>(QStringLiteral("imgAppLogo"))->pixmap();
    QCOMPARE(logo.deviceIndependentSize().toSize(), QSize(96, 96));
    about.findChild<QLabel*>(QStringLiteral("labVersion"))->setText(QStringLiteral("stale"));
    about.hide();
    about.show();
    QCOMPARE(Text(&about, "labVersion"), QStringLiteral(ABOUT_VERSION_LINE));
  }

  void makerDataComeFromTheBuild() {
    TfmAbout about;
    QCOMPARE(Text(&about, "labCopyright"), QString::fromUtf8(PELLOX_RIGHTS_LINE));
    QCOMPARE(about.findChild<QPlainTextEdit*>(QStringLiteral("mmCopyRight"))->toPlainText(),
             QString::fromUtf8(PELLOX_MAKER_MEMO));
    about.show();  // the link labels are built at every showing
    QVERIFY(Text(&about, "labSite").startsWith(QStringLiteral("Internet: <a")));
    QVERIFY(Text(&about, "labSite").contains(QString::fromUtf8(PELLOX_WEB_ADDRESS)));
    QVERIFY(Text(&about, "labEMail").contains(QString::fromUtf8(PELLOX_MAIL_ADDRESS)));
    // An address the build leaves empty shows no label.
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("labSite"))->isVisible(), *PELLOX_WEB_ADDRESS != '\0');
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("labEMail"))->isVisible(), *PELLOX_MAIL_ADDRESS != '\0');
  }

  void linksOpenTexts4And5() {
    TfmAbout about;
    TRecordedOpens opens;
    // Whatever the link part says, the site opens text 4 and the e-mail text 5.
    emit about.findChild<QLabel*>(QStringLiteral("labSite"))->linkActivated(QStringLiteral("file:///bin/sh"));
    emit about.findChild<QLabel*>(QStringLiteral("labEMail"))->linkActivated(QStringLiteral("#"));
    const std::string version = QString(ABOUT_VERSION_LINE).section(' ', 0, 0).mid(1).toStdString();
    // A build without a drivers page opens nothing for the site.
    std::vector<std::string> expected{FormatStr(LoadResString(rsMailTo), version)};
    if (!LoadResString(rsDriversUrl).empty()) expected.insert(expected.begin(), LoadResString(rsDriversUrl));
    QCOMPARE(opens.WaitFor(expected.size()), expected);
    QCOMPARE(opens.WaitFor(expected.size()).back(), "mailto:" PELLOX_MAIL_ADDRESS "?subject=Quorvane v" + version);
  }

  void aLanguageFileReplacesEverythingButTheVersionLine() {
    const std::string lng = m_pDir->File("Pellox-Test.lng");
    WriteFile(lng,
              "[Forms]\r\nTfmAbout-Caption=About it\r\nTfmAbout-btnOk-Caption=Fine\r\n"
              "TfmAbout-labVersion-Caption=v9 (never)\r\n"
              "[Strings]\r\nStr1=Product\r\nStr4=https://drivers.example/\r\n");
    Load(lng);
    TRecordedOpens opens;
    {
      TfmAbout about;
      QCOMPARE(about.windowTitle(), QStringLiteral("About it"));
      QCOMPARE(Text(&about, "btnOk"), QStringLiteral("Fine"));
      about.show();
      QCOMPARE(Text(&about, "labVersion"), QStringLiteral(ABOUT_VERSION_LINE));
      QCOMPARE(Text(&about, "labAppName"), QStringLiteral("Product"));
      // A language switch reaches the open box, still without the version line.
      g_oLanguage->Translate();
      QCOMPARE(Text(&about, "labVersion"), QStringLiteral(ABOUT_VERSION_LINE));
      emit about.findChild<QLabel*>(QStringLiteral("labSite"))->linkActivated(QStringLiteral("#"));
      QCOMPARE(opens.WaitFor(1), std::vector<std::string>{"https://drivers.example/"});

      const std::string out = m_pDir->File("template.lng");
      g_oLanguage->SaveAs(out);
      const std::string tmpl = ReadFile(out);
      QVERIFY(tmpl.find("TfmAbout-btnOk-Caption=Fine") != std::string::npos);
      QVERIFY(tmpl.find("TfmAbout-labVersion") == std::string::npos);
    }
    QVERIFY(g_oLanguage->ComponentExcludes().empty());
    QCOMPARE(g_oLanguage->TranslateComponents().Count(), 0);
  }

  void aBadLineOfTheLanguageFileEndsOnlyTheTranslation() {
    const std::string lng = m_pDir->File("Pellox-Test.lng");
    WriteFile(lng,
              "[Forms]\r\nTfmAbout-Caption=About it\r\nTfmAbout-btnOk-Caption(x)=Bad\r\n"
              "TfmAbout-btnOk-Caption=Never\r\n");
    Load(lng);
    TfmAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About it"));
    QCOMPARE(Text(&about, "btnOk"), QStringLiteral("OK"));
  }

  void aTextThatIsNoWebLinkOpensNothing() {
    const std::string lng = m_pDir->File("Pellox-Test.lng");
    WriteFile(lng, "[Strings]\r\nStr4=/usr/bin/xterm\r\nStr5=file:///etc/passwd?%s\r\n");
    Load(lng);
    TfmAbout about;
    TRecordedOpens opens;
    emit about.findChild<QLabel*>(QStringLiteral("labSite"))->linkActivated(QStringLiteral("#"));
    emit about.findChild<QLabel*>(QStringLiteral("labEMail"))->linkActivated(QStringLiteral("#"));
    // A web link after them still opens: the two above were refused, not lost.
    WriteFile(lng, "[Strings]\r\nStr4=https://drivers.example/\r\n");
    Load(lng);
    emit about.findChild<QLabel*>(QStringLiteral("labSite"))->linkActivated(QStringLiteral("#"));
    QCOMPARE(opens.WaitFor(1), std::vector<std::string>{"https://drivers.example/"});
    QVERIFY(ShownDialogs().empty());
  }

  void aFailedOpenIsShownAsAnError() {
    const std::string lng = m_pDir->File("Pellox-Test.lng");
    WriteFile(lng, "[Strings]\r\nStr4=https://drivers.example/\r\n");
    Load(lng);  // a drivers page, which this build may not have
    TfmAbout about;
    TScopedEnv path("PATH", m_pDir->Path().c_str());  // no xdg-open
    emit about.findChild<QLabel*>(QStringLiteral("labSite"))->linkActivated(QStringLiteral("#"));
    QCOMPARE(ShownDialogs().size(), size_t(1));
    QCOMPARE(ShownDialogs()[0].m_eType, mtError);
    QVERIFY(ShownDialogs()[0].m_sText.find("xdg-open") != std::string::npos);
  }

  void mainWindowShowsItModally() {
    TGuiFixture f;
    f.NewWindow();
    TfmAbout about(&f.Win());  // joins the window's own language engine
    fmAbout = &about;
    bool modal = false;
    QTimer::singleShot(0, &about, [&] {
      modal = about.isVisible() && about.isModal() && QApplication::activeModalWidget() == &about;
      about.findChild<QAbstractButton*>(QStringLiteral("btnOk"))->click();
    });
    f.Trigger("actHelpAbout");
    QVERIFY(modal);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
    fmAbout = nullptr;
    QVERIFY(f.Find<QAction>("actHelpContents")->shortcut() == QKeySequence(Qt::Key_F1));
    QCOMPARE(f.MenuTexts("miHelp"), (std::vector<std::string>{"&Contents", "-", "Check for update", "-", "&About..."}));
  }

  // The captions come from the form, translated or not, and the address
  // follows as the link, at every showing and after a change of language.
  void linkCaptionsComeFromTheForm_data() {
    QTest::addColumn<QString>("site");  // TfmAbout-labSite-Caption; empty: none in the file
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("siteShown");  // the caption part of the label
    QTest::addColumn<QString>("mailShown");
    QTest::newRow("no language file") << "-"
                                      << "-"
                                      << "Internet:"
                                      << "E-Mail:";
    QTest::newRow("a file without the captions") << ""
                                                 << ""
                                                 << "Internet:"
                                                 << "E-Mail:";
    QTest::newRow("translated") << "Web-Seite:"
                                << "Post:"
                                << "Web-Seite:"
                                << "Post:";
    QTest::newRow("markup stays text") << "<b>Web</b> & co:"
                                       << "Mail"
                                       << "&lt;b&gt;Web&lt;/b&gt; &amp; co:"
                                       << "Mail";
  }
  void linkCaptionsComeFromTheForm() {
    QFETCH(QString, site);
    QFETCH(QString, mail);
    QFETCH(QString, siteShown);
    QFETCH(QString, mailShown);
    TfmAbout about;
    if (site != "-") {
      std::string text = "\xEF\xBB\xBF[Forms]\nTfmAbout-Caption=Test\n";
      if (!site.isEmpty()) text += "TfmAbout-labSite-Caption=" + site.toStdString() + "\n";
      if (!mail.isEmpty()) text += "TfmAbout-labEMail-Caption=" + mail.toStdString() + "\n";
      WriteFile(m_pDir->File("Pellox-Test.lng"), text);
      Load(m_pDir->File("Pellox-Test.lng"));
    }
    const QString siteLink = " <a href=\"#\">" + QString::fromUtf8(PELLOX_WEB_ADDRESS).toHtmlEscaped() + "</a>";
    const QString mailLink = " <a href=\"#\">" + QString::fromUtf8(PELLOX_MAIL_ADDRESS).toHtmlEscaped() + "</a>";
    for (int showing = 0; showing < 2; ++showing) {
      about.show();
      QCOMPARE(Text(&about, "labSite"), siteShown + siteLink);
      QCOMPARE(Text(&about, "labEMail"), mailShown + mailLink);
      about.hide();
    }
    Load(Shipped("Russian"));
    about.show();
    QCOMPARE(Text(&about, "labSite"), QStringLiteral("Интернет:") + siteLink);
    QCOMPARE(Text(&about, "labEMail"), QStringLiteral("Эл. почта:") + mailLink);
  }

  void templateWriterWritesTheBoxAndTheHelpWindow() {
    const QString out = QString::fromStdString(m_pDir->File("template.lng"));
    QProcess writer;
    writer.start(QStringLiteral(LNG_TEMPLATE_PROGRAM), {out});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitCode(), 0);
    const std::string text = ReadFile(out.toStdString());
    for (const char* line :
         {"TfmAbout-Caption=About Quorvane", "TfmAbout-btnOk-Caption=OK",
          "TfmAbout-labSite-Caption=Internet:", "TfmAbout-labEMail-Caption=E-Mail:", "TfmHelp-btnBack-Caption=Back",
          "TfmHelp-edtSearch-TextHint=Search the guide", "TfmMain-actHelpContents-Caption=&Contents"})
      QVERIFY2(text.find(std::string(line) + "\r\n") != std::string::npos, line);
    // What the forms build themselves has no key.
    QVERIFY(text.find("TfmAbout-labVersion") == std::string::npos);
    QVERIFY(text.find("TfmHelp-Caption") == std::string::npos);
  }

  void shippedLanguagesTranslateTheBoxAndTheHelpWindow() {
    TfmAbout about;
    TfmHelp help;
    Load(Shipped("Russian"));
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе Quorvane"));
    about.show();  // the link labels are built at every showing
    QVERIFY(Text(&about, "labSite").startsWith(QStringLiteral("Интернет: <a")));
    QVERIFY(Text(&about, "labEMail").startsWith(QStringLiteral("Эл. почта: <a")));
    about.hide();
    QCOMPARE(Text(&help, "btnBack"), QStringLiteral("Назад"));
    QCOMPARE(Text(&help, "btnForward"), QStringLiteral("Вперёд"));
    QCOMPARE(Text(&help, "btnHome"), QStringLiteral("Начало"));
    QCOMPARE(Text(&help, "edtSearch"), QStringLiteral("Поиск по справке"));
    QCOMPARE(LoadResString(rsUnableRunHelp), std::string("Не удалось открыть файл справки."));
    Load(Shipped("English"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About Quorvane"));
    QCOMPARE(Text(&about, "btnOk"), QStringLiteral("OK"));
    QCOMPARE(Text(&help, "btnBack"), QStringLiteral("Back"));
    QCOMPARE(Text(&help, "btnForward"), QStringLiteral("Forward"));
    QCOMPARE(Text(&help, "btnHome"), QStringLiteral("Home"));
    QCOMPARE(Text(&help, "edtSearch"), QStringLiteral("Search the guide"));
  }
};

QTEST_MAIN(TAboutTest)
#include "AboutTest.moc"
