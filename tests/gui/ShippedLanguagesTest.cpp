// The language files shipped in Languages/: every caption they name reaches
// the main window or one of its dialogs, the message texts follow, and English
// brings every caption back after another language.

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <map>
#include <set>

#include "DlgAbout.h"
#include "DlgHelp.h"
#include "DlgProgress.h"
#include "DlgRdKeys.h"
#include "GuiFixture.h"
#include "MainLogic.h"
#include "TestSupport.h"
#include "osCodePage.h"
#include "osFolders.h"
#include "uAppConfig.h"
#include "uAppConst.h"
#include "uIniLanguage.h"
#include "uMyGrid.h"

namespace {

std::string Shipped(const std::string& AName) {
  return std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-" + AName + ".lng";
}

// The [Forms] entries of a file written by the template writer or shipped.
std::map<std::string, std::string> FormsEntries(const std::string& APath) {
  const std::string bytes = ReadFile(APath);
  const std::string text = OsDecodeText(TTextEncoding::Ansi, bytes);
  std::map<std::string, std::string> entries;
  bool inForms = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inForms = line == "[Forms]";
      continue;
    }
    const size_t eq = line.find('=');
    if (inForms && eq != std::string::npos) entries[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return entries;
}

std::string LogPath() {
  std::filesystem::path log(g_oAppConfig->FileName());
  return log.replace_extension(".log").string();
}

}  // namespace

class TShippedLanguagesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  // The program's other forms, which register with the window's language engine.
  std::unique_ptr<TfmRdKeys> m_pKeys;
  std::unique_ptr<TfmProgress> m_pProgress;
  std::unique_ptr<TfmAbout> m_pAbout;
  std::unique_ptr<TfmHelp> m_pHelp;
  TTempDir m_oOut{"lt"};

  void Load(const std::string& AName) {
    g_oLanguage->SetLoaded(false);
    g_oLanguage->SetFileName(Shipped(AName));
    g_oLanguage->SetLoaded(true);
  }
  // The forms' captions, hints and texts as the template writer sees them;
  // the window's own caption is its title, which the program builds.
  std::map<std::string, std::string> Captions(const std::string& ATag) {
    const std::string path = m_oOut.File(ATag + ".lng");
    g_oLanguage->SaveAs(path);
    std::map<std::string, std::string> entries = FormsEntries(path);
    entries.erase("TfmMain-Caption");
    return entries;
  }

private slots:
  void init() {
    f = std::make_unique<TGuiFixture>();
    f->NewWindow();
    m_pKeys = std::make_unique<TfmRdKeys>(&f->Win());
    m_pProgress = std::make_unique<TfmProgress>(&f->Win());
    m_pAbout = std::make_unique<TfmAbout>(&f->Win());
    m_pHelp = std::make_unique<TfmHelp>(&f->Win());
  }
  void cleanup() {
    m_pHelp.reset();
    m_pAbout.reset();
    m_pProgress.reset();
    m_pKeys.reset();
    f.reset();
  }

  void russianReachesEveryCaptionItNames() {
    Load("Russian");
    const std::map<std::string, std::string> shown = Captions("ru");
    int checked = 0;
    for (const auto& [key, value] : FormsEntries(Shipped("Russian"))) {
      if (key.find("Items.Strings") != std::string::npos) continue;  // checked below
      const auto it = shown.find(key);
      QVERIFY2(it != shown.end(), key.c_str());
      std::string expected = TIniLanguage::EncodeStr(TIniLanguage::DecodeStr(value));
      // The window puts where the log really lies into the log's caption.
      if (key == "TfmMain-actDebugLog-Caption") expected = DebugLogCaption(expected, LogPath(), osHomeDir());
      QCOMPARE(QString::fromStdString(it->second), QString::fromStdString(expected));
      ++checked;
    }
    QVERIFY(checked > 40);
    QVERIFY2(FormsEntries(Shipped("Russian")).count("TfmMain-Caption") == 0,
             "the title is the program's, not the file's");
    QCOMPARE(f->Find<QRadioButton>("rbExtConEarth")->text(), QStringLiteral("Активная земля"));
    QCOMPARE(f->Find<QComboBox>("cbWorkMode")->itemText(0), QStringLiteral("Заводские настройки"));
    QCOMPARE(LoadResString(rsNotResponding), std::string("Устройство не отвечает."));
    QCOMPARE(m_pProgress->findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("Отмена"));
    QCOMPARE(m_pKeys->findChild<QPushButton*>("btnWriteAll")->text(), QStringLiteral("Записать все в считыватель"));
    // A dialog made while the language is loaded takes its texts from it.
    TfmRdKeys keys(&f->Win());
    QCOMPARE(keys.windowTitle(), QStringLiteral("Ключи считывателя"));
    QCOMPARE(keys.findChild<TMyGrid*>("StringGrid1")->Cells(1, 0), std::string("Ключ A"));
    QCOMPARE(LoadResString(rsNoPortOpened), std::string("Не удалось открыть ни одного последовательного порта."));
    QCOMPARE(LoadResString(rsUnknownStatus), std::string("Считыватель вернул неизвестный код состояния."));
  }

  // A language changes only the texts its file names, so that a switch from
  // one shipped language to another leaves none of the first only when both
  // name the same ones.
  void shippedFilesNameTheSameTexts() {
    auto keys = [](const std::string& AName) {
      std::set<std::string> set;
      for (const auto& entry : FormsEntries(Shipped(AName))) set.insert(entry.first);
      return set;
    };
    const std::set<std::string> english = keys("English"), russian = keys("Russian");
    for (const std::string& key : russian) QVERIFY2(english.count(key), ("English lacks " + key).c_str());
    for (const std::string& key : english) QVERIFY2(russian.count(key), ("Russian lacks " + key).c_str());
  }

  void englishRestoresEveryCaption() {
    const std::map<std::string, std::string> before = Captions("before");
    Load("Russian");
    QVERIFY(Captions("ru") != before);
    Load("English");
    const std::map<std::string, std::string> after = Captions("en");
    for (const auto& [key, value] : before) {
      const auto it = after.find(key);
      QVERIFY2(it != after.end(), key.c_str());
      QVERIFY2(it->second == value, (key + ": " + it->second).c_str());
    }
    QCOMPARE(after.size(), before.size());
    QCOMPARE(f->Find<QComboBox>("cbWorkMode")->itemText(0), QStringLiteral("Factory settings"));
    QCOMPARE(f->Find<QRadioButton>("rbExtConPlus")->text(), QStringLiteral("Active \"+\""));
    QCOMPARE(f->Find<QPushButton>("btnRead")->text(), QStringLiteral("Read"));
    QCOMPARE(m_pKeys->windowTitle(), QStringLiteral("Reader keys"));
    QCOMPARE(LoadResString(rsNotResponding), std::string("Device is not responding."));
    QCOMPARE(m_pProgress->windowTitle(), QStringLiteral("Update"));
    QCOMPARE(LoadResString(rsUnknownStatus), std::string("The reader reported an unknown status."));
  }
};

QTEST_MAIN(TShippedLanguagesTest)
#include "ShippedLanguagesTest.moc"
