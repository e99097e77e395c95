// Help > Contents: the program's own help window on a good help file, the one
// message "Unable to run the help file." for every failure, pages, pictures
// and links read from the file only, pictures that fit the page pane, and the
// search over the words of the pages.

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "DlgHelp.h"
#include "GuiFixture.h"
#include "HelpBrowser.h"
#include "HelpTestSupport.h"
#include "HtmlHelp.h"
#include "qtDialogs.h"

namespace {

QByteArray Bytes(const std::string& A) { return QByteArray(A.data(), static_cast<qsizetype>(A.size())); }

// Where each picture of the page is laid out: its block's corner and its size.
std::map<QString, QRectF> PictureRects(QTextDocument* ADoc) {
  std::map<QString, QRectF> rects;
  for (QTextBlock b = ADoc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) {
        const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
        const QRectF block = ADoc->documentLayout()->blockBoundingRect(b);
        rects[image.name()] = QRectF(block.left(), block.top(), image.width(), image.height());
      }
  return rects;
}

// The shipped language files beside the test program under its name, as the
// program's lie beside it.
class TLanguagesBeside {
public:
  TLanguagesBeside() {
    std::filesystem::create_directories(Dir());
    for (const char* name : {"Russian", "English"})
      std::filesystem::copy_file(std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-" + name + ".lng",
                                 Dir() + "/" + Title() + "-" + name + ".lng",
                                 std::filesystem::copy_options::overwrite_existing);
  }
  ~TLanguagesBeside() { std::filesystem::remove_all(Dir()); }
  // The name of the language's guide.
  static std::string Guide(const char* AName) { return Title() + "-" + AName + ".chm"; }

private:
  static std::string Title() {
    return std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).stem().string();
  }
  static std::string Dir() { return QCoreApplication::applicationDirPath().toStdString() + "/Languages"; }
};

// The fixture with its LZX window size put to 0, on which the library divides by zero.
std::string CrashingFile(std::string ABytes) {
  const size_t at = ABytes.find("LZXC");
  if (at != std::string::npos && ABytes.size() >= at + 16) ABytes.replace(at + 12, 4, std::string(4, '\0'));
  return ABytes;
}

}  // namespace

class THelpWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  const std::string m_sFixture = ReadFile(HELP_FIXTURE);

  TfmHelp* Help() {
    const QList<TfmHelp*> forms = f->Win().findChildren<TfmHelp*>();
    return forms.size() == 1 ? forms.front() : nullptr;
  }
  THelpBrowser* Page() { return Help()->findChild<THelpBrowser*>(QStringLiteral("hbPage")); }
  std::string Current() { return Help()->CurrentPage(); }
  template <typename T>
  T* Part(const char* AName) {
    return Help()->findChild<T*>(QString::fromLatin1(AName));
  }
  void ClickText(const QString& AText) {
    QTextCursor c = Page()->document()->find(AText);
    QVERIFY(!c.isNull());
    c.setPosition(c.selectionStart() + 2);
    const QPoint at = Page()->cursorRect(c).center();
    QTest::mouseClick(Page()->viewport(), Qt::LeftButton, {}, at);
  }

private slots:
  void initTestCase() {
    QVERIFY(!m_sFixture.empty());
    QVERIFY(LoadHtmlHelp());
  }
  void cleanupTestCase() { UnloadHtmlHelp(); }
  void init() {
    f = std::make_unique<TGuiFixture>();
    f->NewWindow();
  }
  void cleanup() { f.reset(); }

  void contentsShowTheDefaultTopic() {
    TPlacedHelpFile file(m_sFixture);
    f->Trigger("actHelpContents");
    QVERIFY(ShownDialogs().empty());
    QVERIFY(Help() && Help()->isVisible());
    QCOMPARE(Help()->windowTitle(), QStringLiteral("Fixture Help - Fixture start"));
    QCOMPARE(Current(), std::string("/index.html"));
    QVERIFY(Page()->toPlainText().contains(QStringLiteral("Go to the second page.")));
    auto* tree = Part<QTreeWidget>("tvContents");
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Second & last"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Links"));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QVERIFY(!Part<QToolButton>("btnBack")->isEnabled());
  }

  // The window opens over the main window, not where the system puts new
  // windows, and stays where the user moves it; no contents entry is cut.
  void opensOverTheMainWindowWithWholeEntries() {
    f->Win().move(140, 90);
    TTempDir dir("help-place");
    WriteFile(dir.File("f.chm"), m_sFixture);
    auto file = std::make_shared<THelpObjects>();
    QVERIFY(ReadHelpFile(dir.File("f.chm"), *file));
    TfmHelp help(&f->Win());
    help.resize(400, 300);
    auto* splitter = help.findChild<QSplitter*>(QStringLiteral("spHelp"));
    splitter->setSizes({40, 360});  // a pane too narrow for the entries
    QVERIFY(help.Open(file, std::string()));
    help.ShowHelpForm();
    QVERIFY((help.geometry().center() - f->Win().geometry().center()).manhattanLength() <= 2);
    auto* tree = help.findChild<QTreeWidget*>(QStringLiteral("tvContents"));
    tree->expandAll();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const QRect row = tree->visualItemRect(*it);
      const int textWidth = tree->fontMetrics().horizontalAdvance((*it)->text(0));
      QVERIFY2(row.left() + textWidth < tree->viewport()->width(), qPrintable((*it)->text(0)));
    }
    help.move(10, 20);
    const QPoint moved = help.pos();
    help.hide();
    help.ShowHelpForm();
    QCOMPARE(help.pos(), moved);
  }

  void everyFailureGivesTheOneMessage_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("library");
    const std::string good = ReadFile(HELP_FIXTURE);
    std::mt19937 gen(7);
    std::string noise(good.size(), '\0');
    for (char& c : noise) c = static_cast<char>(gen() & 0xFF);
    QTest::newRow("no help file") << QByteArray() << true;
    QTest::newRow("cut in half") << Bytes(good.substr(0, good.size() / 2)) << true;
    QTest::newRow("random bytes") << Bytes(noise) << true;
    QTest::newRow("crashes the library") << Bytes(CrashingFile(good)) << true;
    QTest::newRow("no library") << Bytes(good) << false;
    // Not a file to read: a name of another kind stands in for the bytes.
    QTest::newRow("symbolic link loop") << QByteArray("@loop") << true;
    QTest::newRow("fifo") << QByteArray("@fifo") << true;
    QTest::newRow("folder") << QByteArray("@folder") << true;
  }
  void everyFailureGivesTheOneMessage() {
    QFETCH(QByteArray, file);
    QFETCH(bool, library);
    std::unique_ptr<TPlacedHelpFile> placed;
    const std::string help = HelpFileName();
    if (file == "@loop") {
      QCOMPARE(::symlink(help.c_str(), help.c_str()), 0);
    } else if (file == "@fifo") {
      QCOMPARE(::mkfifo(help.c_str(), 0600), 0);
    } else if (file == "@folder") {
      QVERIFY(std::filesystem::create_directory(help));
    }
    if (file.startsWith('@')) {
      placed = std::make_unique<TPlacedHelpFile>();
    } else if (!file.isEmpty()) {
      placed = std::make_unique<TPlacedHelpFile>(file.toStdString());
    }
    if (!library) QVERIFY(!LoadHtmlHelp("libchm-absent.so.1"));
    f->Trigger("actHelpContents");
    LoadHtmlHelp();
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Unable to run the help file."});
    QCOMPARE(ShownDialogs()[0].m_eType, mtError);
    QCOMPARE(ShownDialogs()[0].m_aButtons, std::vector<std::string>{"OK"});
    QVERIFY(f->Win().findChildren<TfmHelp*>().isEmpty());
  }

  void aPageThatIsNotInTheFileShowsNothing() {
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(!ShowHelpFile(&f->Win(), "nowhere.html"));
    QVERIFY(!ShowHelpFile(&f->Win(), "style.css"));  // in the file, but no page
    QVERIFY(f->Win().findChildren<TfmHelp*>().isEmpty());
    QVERIFY(ShowHelpFile(&f->Win(), "SUB/Second.html#top"));
    QCOMPARE(Current(), std::string("/SUB/Second.html"));
    QCOMPARE(Help()->windowTitle(), QStringLiteral("Fixture Help - Second page"));
    // An open window stays as it was, and a second good call reuses it.
    QVERIFY(!ShowHelpFile(&f->Win(), "nowhere.html"));
    QCOMPARE(Current(), std::string("/SUB/Second.html"));
    Help()->close();
    QVERIFY(ShowHelpFile(&f->Win()));
    QVERIFY(Help() && Help()->isVisible());
    QCOMPARE(Current(), std::string("/index.html"));
    QVERIFY(ShownDialogs().empty());
  }

  void followsALinkInsideTheFile() {
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(ShowHelpFile(&f->Win()));
    ClickText(QStringLiteral("second page"));
    QTRY_COMPARE(Current(), std::string("/sub/second.html"));
    QCOMPARE(Help()->windowTitle(), QStringLiteral("Fixture Help - Second page"));
    QCOMPARE(Part<QTreeWidget>("tvContents")->currentItem()->text(0), QStringLiteral("Second & last"));
    ClickText(QStringLiteral("start"));
    QTRY_COMPARE(Current(), std::string("/index.html"));
    Part<QToolButton>("btnBack")->click();
    QCOMPARE(Current(), std::string("/sub/second.html"));
    Part<QToolButton>("btnForward")->click();
    QCOMPARE(Current(), std::string("/index.html"));
    Part<QTreeWidget>("tvContents")->itemClicked(Part<QTreeWidget>("tvContents")->topLevelItem(1), 0);
    QCOMPARE(Current(), std::string("/links.html"));
    Part<QToolButton>("btnHome")->click();
    QCOMPARE(Current(), std::string("/index.html"));
  }

  // Back, Forward and Home answer Enter as they answer Space.
  void buttonsTakeEnterAndSpace() {
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(ShowHelpFile(&f->Win()));
    ClickText(QStringLiteral("second page"));
    QTRY_COMPARE(Current(), std::string("/sub/second.html"));
    const struct {
      const char* m_sButton;
      Qt::Key m_nKey;
      const char* m_sPage;
    } presses[] = {{"btnBack", Qt::Key_Return, "/index.html"},
                   {"btnForward", Qt::Key_Enter, "/sub/second.html"},
                   {"btnHome", Qt::Key_Return, "/index.html"},
                   {"btnBack", Qt::Key_Space, "/sub/second.html"}};
    for (const auto& p : presses) {
      auto* button = Part<QToolButton>(p.m_sButton);
      button->setFocus(Qt::TabFocusReason);
      QTest::keyClick(button, p.m_nKey, p.m_nKey == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      QCOMPARE(Current(), std::string(p.m_sPage));
    }
  }

  void picturesAndStyleSheetsComeFromTheFileOnly() {
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(ShowHelpFile(&f->Win(), "sub/second.html"));
    // The first page shown has its style sheet, relative to its own folder.
    const QTextCursor heading = Page()->document()->find(QStringLiteral("Second page"));
    QCOMPARE(heading.charFormat().foreground().color(), QColor(0x20, 0x4a, 0x87));
    QImage dot;
    QVERIFY(
        dot.loadFromData(Page()->loadResource(QTextDocument::ImageResource, QUrl("../images/dot.png")).toByteArray()));
    QCOMPARE(dot.size(), QSize(8, 8));
    QCOMPARE(Page()->loadResource(QTextDocument::StyleSheetResource, QUrl("../style.css")).toString(),
             QStringLiteral("h1 { color: #204a87; }\n"));
    for (const char* outside :
         {"file:///etc/hostname", "/etc/hostname", "../../../etc/hostname", "https://www.veltrane.example/logo.png"})
      QVERIFY2(!Page()->loadResource(QTextDocument::ImageResource, QUrl(outside)).isValid(), outside);
  }

  void linksOutOfTheFile_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << "https://www.veltrane.example/drivers?a=1&b=2"
                           << "https://www.veltrane.example/drivers?a=1&b=2";
    QTest::newRow("http, upper case") << "HTTP://www.veltrane.example/"
                                      << "http://www.veltrane.example/";
    QTest::newRow("mailto") << "mailto:support@veltrane.example"
                            << "mailto:support@veltrane.example";
    QTest::newRow("a local file") << "file:///usr/bin/xterm"
                                  << "";
    QTest::newRow("a script") << "javascript:alert(1)"
                              << "";
    QTest::newRow("another help file") << "ms-its:other.chm::/page.html"
                                       << "";
    QTest::newRow("a program's path") << "/usr/bin/xterm"
                                      << "";
    QTest::newRow("a page the file lacks") << "missing.html"
                                           << "";
  }
  void linksOutOfTheFile() {
    QFETCH(QString, link);
    QFETCH(QString, opened);
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(ShowHelpFile(&f->Win(), "links.html"));
    TRecordedOpens opens;
    emit Page()->anchorClicked(QUrl(link));
    // A link that opens nothing leaves only the next one in the record.
    emit Page()->anchorClicked(QUrl("https://next.example/"));
    std::vector<std::string> expected;
    if (!opened.isEmpty()) expected.push_back(opened.toStdString());
    expected.push_back("https://next.example/");
    QCOMPARE(opens.WaitFor(expected.size()), expected);
    QCOMPARE(Current(), std::string("/links.html"));
    QVERIFY(ShownDialogs().empty());
  }

  QStringList Found() {
    QStringList titles;
    auto* found = Part<QListWidget>("lbSearch");
    for (int i = 0; i < found->count(); ++i) titles << found->item(i)->text();
    return titles;
  }

  // "Second" is the title of one page and stands in the text of another:
  // both are found, the title first.
  void searchFindsThePagesByTheirWords() {
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(ShowHelpFile(&f->Win()));
    auto* search = Part<QLineEdit>("edtSearch");
    auto* found = Part<QListWidget>("lbSearch");
    QCOMPARE(search->placeholderText(), QStringLiteral("Search the guide"));
    QTest::keyClicks(search, QStringLiteral("SECOND"));
    QVERIFY(found->isVisible());
    QVERIFY(!Part<QTreeWidget>("tvContents")->isVisible());
    QCOMPARE(Found(), (QStringList{"Second page", "Fixture start"}));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(Current(), std::string("/sub/second.html"));
    // In the titles "Fixture start" and "Links out of the file", at the start of "is" in the text of another.
    search->setText(QStringLiteral("i"));
    QCOMPARE(Found(), (QStringList{"Fixture start", "Links out of the file", "Second page"}));
    search->setText(QStringLiteral("no such title"));
    QCOMPARE(found->count(), 0);
    search->clear();
    QVERIFY(!found->isVisible());
    QVERIFY(Part<QTreeWidget>("tvContents")->isVisible());
  }

  void searchTakesEveryWordInAnyCase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("a word of the text") << "busy" << QStringList{"Second page"};
    QTest::newRow("Cyrillic in capitals") << "ЗАНЯТ" << QStringList{"Second page"};
    QTest::newRow("the start of a word") << "Зан" << QStringList{"Second page"};
    QTest::newRow("yo as ye") << "елка" << QStringList{"Second page"};
    QTest::newRow("ye as yo") << "ёлка" << QStringList{"Second page"};
    QTest::newRow("words in one page, punctuation between") << "port: busy!" << QStringList{"Second page"};
    QTest::newRow("words of two pages") << "busy mail" << QStringList{};
  }
  void searchTakesEveryWordInAnyCase() {
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(ShowHelpFile(&f->Win()));
    Part<QLineEdit>("edtSearch")->setText(text);
    QCOMPARE(Found(), titles);
  }

  // A file whose index cannot be read is searched by its titles, as one without.
  void searchWithoutTheIndexTakesTheTitles() {
    TTempDir dir("help-no-index");
    WriteFile(dir.File("f.chm"), m_sFixture);
    auto file = std::make_shared<THelpObjects>();
    QVERIFY(ReadHelpFile(dir.File("f.chm"), *file));
    (*file)["/$FIftiMain"].resize(100);
    TfmHelp help(&f->Win());
    QVERIFY(help.Open(file, std::string()));
    auto* search = help.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    auto* found = help.findChild<QListWidget*>(QStringLiteral("lbSearch"));
    search->setText(QStringLiteral("second"));
    QCOMPARE(found->count(), 1);
    QCOMPARE(found->item(0)->text(), QStringLiteral("Second page"));
    search->setText(QStringLiteral("busy"));
    QCOMPARE(found->count(), 0);
  }

  // A picture wider than the page pane is scaled down to it, whole and in
  // proportion; one that fits keeps its size, whatever the window's size.
  void picturesFitThePane() {
    TPlacedHelpFile file(m_sFixture);
    QVERIFY(ShowHelpFile(&f->Win(), "sub/second.html"));
    auto pictures = [&] { return PictureRects(Page()->document()); };
    for (const QSize size : {QSize(1000, 700), QSize(520, 400), QSize(1500, 700)}) {
      Help()->resize(size);
      QTRY_VERIFY(pictures()["../images/wide.png"].right() <= Page()->viewport()->width());
      const QRectF wide = pictures()["../images/wide.png"];
      QVERIFY2(wide.width() > Page()->viewport()->width() / 2, qPrintable(QString::number(wide.width())));
      QCOMPARE(qRound(wide.height() * 1600 / wide.width()), 40);
      // Drawn from pixels made for its size, not from the 1600 of the file.
      const QImage drawn =
          Page()->document()->resource(QTextDocument::ImageResource, QUrl("../images/wide.png")).value<QImage>();
      QCOMPARE(drawn.width(), qRound(wide.width() * Page()->devicePixelRatioF()));
      QCOMPARE(pictures()["../images/dot.png"].size(), QSizeF(8, 8));
    }
  }

  // F1 opens the guide of the interface language; after a switch of the
  // language, the next F1 shows the other guide in the window still open.
  void contentsOpenTheGuideOfTheLanguage() {
    TLanguagesBeside languages;
    // The Language menu lists the files there at start.
    f.reset();
    f = std::make_unique<TGuiFixture>();
    f->NewWindow();
    TPlacedHelpFile english(m_sFixture);
    TPlacedHelpFile russian(ReadFile(PELLOX_RUSSIAN_HELP_FILE), TLanguagesBeside::Guide("Russian"));
    f->OpenMenu("miLanguage");
    f->MenuItem("miLanguage", "Русский")->trigger();
    f->Trigger("actHelpContents");
    QVERIFY(ShownDialogs().empty());
    QCOMPARE(Help()->windowTitle(), QStringLiteral("Справка Quorvane - Добро пожаловать в Quorvane"));
    auto* search = Part<QLineEdit>("edtSearch");
    QCOMPARE(search->placeholderText(), QStringLiteral("Поиск по справке"));
    search->setText(QStringLiteral("Занят"));
    QVERIFY2(Found().contains(QStringLiteral("Сообщения и неполадки")), qPrintable(Found().join(", ")));
    search->clear();

    f->OpenMenu("miLanguage");
    f->MenuItem("miLanguage", "English")->trigger();
    QCOMPARE(search->placeholderText(), QStringLiteral("Search the guide"));
    f->Trigger("actHelpContents");
    QCOMPARE(Help()->windowTitle(), QStringLiteral("Fixture Help - Fixture start"));
    // English has no guide of its own and gets the program's, in the same window.
    QCOMPARE(f->Win().findChildren<TfmHelp*>().size(), 1);
  }

  // Every picture of both guides is whole in the page pane at the window's own size.
  void noPictureOfTheGuidesIsCut_data() {
    QTest::addColumn<QString>("guide");
    QTest::newRow("English") << PELLOX_HELP_FILE;
    QTest::newRow("Russian") << PELLOX_RUSSIAN_HELP_FILE;
  }
  void noPictureOfTheGuidesIsCut() {
    QFETCH(QString, guide);
    auto file = std::make_shared<THelpObjects>();
    QVERIFY(ReadHelpFile(guide.toStdString(), *file));
    TfmHelp help(&f->Win());
    QVERIFY(help.Open(file, std::string()));
    help.ShowHelpForm();
    auto* page = help.findChild<THelpBrowser*>(QStringLiteral("hbPage"));
    int pictures = 0, scaled = 0;
    for (const auto& [path, data] : *file) {
      if (!THelpBrowser::IsPage(path)) continue;
      QVERIFY(help.Open(file, path));
      auto fits = [&] {
        for (const auto& [name, rect] : PictureRects(page->document()))
          if (rect.right() > page->viewport()->width() || rect.width() <= 0) return false;
        return true;
      };
      QTRY_VERIFY2(fits(), path.c_str());
      for (const auto& [name, rect] : PictureRects(page->document())) {
        ++pictures;
        QImage image;
        QVERIFY(image.loadFromData(Bytes(file->at(HelpObjectPath(name.toStdString())))));
        if (rect.width() < image.width() - 1) ++scaled;
      }
    }
    QVERIFY(pictures >= 18);
    QVERIFY2(scaled > 0, "no picture was wider than the pane");
  }
};

QTEST_MAIN(THelpWindowTest)
#include "HelpWindowTest.moc"
