// "Check for update" in the Help menu, offscreen, against the local HTTPS
// server: the boxes in their order, the progress window, the installer handed
// over (to a recorder) and the window closing by its ordinary path.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "DlgProgress.h"
#include "GuiFixture.h"
#include "UpdateFixture.h"
#include "qtDialogs.h"
#include "uAppDoc.h"
#include "uErrors.h"

namespace {

TfmProgress* ShownProgress() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfmProgress*>(w); p && p->isVisible()) return p;
  return nullptr;
}

// Calls AWork once the progress window shows, while the download runs.
class TWhenProgressShows {
public:
  explicit TWhenProgressShows(std::function<void(TfmProgress&)> AWork) : m_oWork(std::move(AWork)) {
    QObject::connect(&m_oTimer, &QTimer::timeout, [this] {
      if (TfmProgress* p = ShownProgress()) {
        m_oTimer.stop();
        m_oWork(*p);
        m_fDone = true;
      }
    });
    m_oTimer.start(20);
  }
  bool Done() const { return m_fDone; }

private:
  std::function<void(TfmProgress&)> m_oWork;
  QTimer m_oTimer;
  bool m_fDone = false;
};

}  // namespace

class TUpdateGuiTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  std::unique_ptr<TTempDir> m_pTmp;
  std::unique_ptr<TScopedEnv> m_pTmpDir;
  TScopedEnv m_oNoProxy{"no_proxy", "*"};
  TSigningKey m_oKey;
  std::unique_ptr<TShellRecorder> m_pShell;
  const THttpsServer& m_oServer = THttpsServer::Get();

  // A window whose manifest lists AVersion with the package at APackagePath.
  void Start(const std::string& AVersion, const std::string& APackagePath, bool AWithKey = true) {
    m_oServer.Put("gui-manifest.json", OneVersionManifest(AVersion, m_oServer.Url(APackagePath)));
    TUpdateSettings settings =
        m_pShell->Settings(AWithKey ? &m_oKey : nullptr, m_oServer.Url("/files/gui-manifest.json"));
    f->NewWindow().SetUpdateSettings(settings);
    m_oServer.TakeRequests();
  }
  std::string SignedPackage(const std::string& AInstaller = "the installer") {
    return MakeZip({{"readme.txt", "read me"}, {"setup.deb", AInstaller}, {"setup.deb.sig", m_oKey.Sign(AInstaller)}});
  }
  void Check(std::vector<int> AAnswers) {
    SetDialogScript(std::move(AAnswers));
    f->Trigger("actCheckUpdates");
  }
  std::vector<std::string> TempFiles() const { return FilesUnder(m_pTmp->Path()); }

private slots:
  void init() {
    m_pTmp = std::make_unique<TTempDir>("pellox-gui-upd-");
    m_pTmpDir = std::make_unique<TScopedEnv>("TMPDIR", m_pTmp->Path());
    m_pShell = std::make_unique<TShellRecorder>();
    f = std::make_unique<TGuiFixture>();
  }
  void cleanup() {
    f.reset();
    m_pTmpDir.reset();
    m_pTmp.reset();
  }

  void helpMenuHoldsTheCommand() {
    f->NewWindow();
    QCOMPARE(f->MenuTexts("miHelp"),
             (std::vector<std::string>{"&Contents", "-", "Check for update", "-", "&About..."}));
    QCOMPARE(f->Find<QMenu>("miHelp")->title(), QStringLiteral("&Help"));
  }

  void noNewerVersionSaysNoUpdates() {
    Start("0.9", "/files/gui-package.zip");
    Check({});
    QCOMPARE(ShownDialogs().size(), size_t(1));
    QCOMPARE(ShownDialogs()[0].m_eType, mtInformation);
    QCOMPARE(ShownDialogs()[0].m_sText, std::string("No updates."));
    QCOMPARE(ShownDialogs()[0].m_aButtons, std::vector<std::string>{"OK"});
    QVERIFY(f->Win().isVisible());
  }

  void cancelInTheConfirmationDownloadsNothing() {
    m_oServer.Put("gui-package.zip", SignedPackage());
    Start("99.1", "/files/gui-package.zip");
    Check({mrCancel});
    QCOMPARE(ShownDialogs().size(), size_t(1));
    QCOMPARE(ShownDialogs()[0].m_eType, mtConfirmation);
    QCOMPARE(ShownDialogs()[0].m_sText, std::string("An update is available for 99.1. Install?"));
    QCOMPARE(ShownDialogs()[0].m_aButtons, (std::vector<std::string>{"OK", "Cancel"}));
    QCOMPARE(m_oServer.TakeRequests(), std::vector<std::string>{"/files/gui-manifest.json"});
    QVERIFY(TempFiles().empty());
    QVERIFY(m_pShell->m_aCalls.empty());
    QVERIFY(f->Win().isVisible());
  }

  void okDownloadsVerifiesStartsAndCloses() {
    m_oServer.Put("gui-package.zip", SignedPackage());
    Start("99.1", "/slow/gui-package.zip");
    std::string shownText;
    TWhenProgressShows watch([&](TfmProgress& AProgress) {
      shownText = AProgress.findChild<QLabel*>(QStringLiteral("labProgress"))->text().toStdString();
      QVERIFY(AProgress.isModal());
    });
    Check({mrOk});
    QVERIFY(watch.Done());
    QVERIFY2(shownText.rfind("Received ", 0) == 0 && shownText.find(" KB of ") != std::string::npos, shownText.c_str());
    QCOMPARE(ShownDialogs().size(), size_t(1));
    QCOMPARE(m_pShell->m_aCalls.size(), size_t(1));
    QCOMPARE(m_pShell->m_aCalls[0].m_sBytes, std::string("the installer"));
    QCOMPARE(m_pShell->m_aCalls[0].m_sParams, std::string());
    QVERIFY(!f->Win().isVisible());
    QVERIFY(!ShownProgress());
  }

  void theSaveQuestionCanStillKeepTheWindow() {
    m_oServer.Put("gui-package.zip", SignedPackage());
    Start("99.1", "/files/gui-package.zip");
    f->Win().CurrDoc().SetModifyed(true);
    Check({mrOk, mrCancel});
    QCOMPARE(ShownTexts(), (std::vector<std::string>{"An update is available for 99.1. Install?", "Save changes?"}));
    QCOMPARE(m_pShell->m_aCalls.size(), size_t(1));
    QVERIFY(f->Win().isVisible());
  }

  void cancelDuringTheDownloadKeepsNothing() {
    m_oServer.Put("gui-big.zip", SignedPackage(std::string(400000, 'i')));
    Start("99.1", "/stall/gui-big.zip");
    TWhenProgressShows watch(
        [](TfmProgress& AProgress) { AProgress.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    Check({mrOk});
    QVERIFY(watch.Done());
    QCOMPARE(ShownDialogs().size(), size_t(1));  // a cancel shows no box
    QVERIFY(m_pShell->m_aCalls.empty());
    QVERIFY(TempFiles().empty());
    QVERIFY(f->Win().isVisible());
    QVERIFY(!ShownProgress());
  }

  void failuresEndInAClearMessage_data() {
    QTest::addColumn<QString>("package");  // served as /files/gui-package.zip; "-" for none
    QTest::addColumn<QString>("message");  // the error box's text, "@" for the package address
    const QString damaged = QString::fromStdString("not a zip archive");
    QTest::newRow("missing package") << "-"
                                     << "The server answered @ with HTTP status 404.";
    QTest::newRow("damaged package") << damaged << "The update package is damaged: Not a zip archive";
    QTest::newRow("no installer") << "no installer"
                                  << "The update package holds no installer (.deb).";
    QTest::newRow("unsigned") << "unsigned"
                              << "The installer setup.deb of the update is not signed.";
    QTest::newRow("bad signature") << "bad signature"
                                   << "The signature of the installer setup.deb is not valid.";
  }
  void failuresEndInAClearMessage() {
    QFETCH(QString, package);
    QFETCH(QString, message);
    std::string bytes = package.toStdString();
    if (package == "no installer") bytes = MakeZip({{"readme.txt", "read me"}});
    if (package == "unsigned") bytes = MakeZip({{"setup.deb", "x"}});
    if (package == "bad signature") bytes = MakeZip({{"setup.deb", "x"}, {"setup.deb.sig", m_oKey.Sign("y")}});
    const std::string name = package == "-" ? "gui-none.zip" : "gui-package.zip";
    if (package != "-") m_oServer.Put(name, bytes);
    Start("99.1", "/files/" + name);
    Check({mrOk});
    QCOMPARE(ShownDialogs().size(), size_t(2));
    QCOMPARE(ShownDialogs()[1].m_eType, mtError);
    QCOMPARE(QString::fromStdString(ShownDialogs()[1].m_sText),
             message.replace(QStringLiteral("@"), QString::fromStdString(m_oServer.Url("/files/" + name))));
    QVERIFY(m_pShell->m_aCalls.empty());
    QVERIFY(f->Win().isVisible());
  }

  void anInstallerThatCannotStartKeepsTheWindow() {
    m_oServer.Put("gui-package.zip", SignedPackage());
    Start("99.1", "/files/gui-package.zip");
    TUpdateSettings settings = m_pShell->Settings(&m_oKey, m_oServer.Url("/files/gui-manifest.json"));
    settings.m_oShellOpen = [](const std::string&, const std::string&, uintptr_t) {
      throw EOSError("No such file or directory (xdg-open)");
    };
    f->Win().SetUpdateSettings(settings);
    Check({mrOk});
    QCOMPARE(ShownTexts(), (std::vector<std::string>{"An update is available for 99.1. Install?",
                                                     "No such file or directory (xdg-open)"}));
    QVERIFY(f->Win().isVisible());
  }

  void aCheckThatFailsShowsItsError() {
    Start("99.1", "/files/gui-package.zip");
    TUpdateSettings settings = m_pShell->Settings(&m_oKey, m_oServer.Url("/status/500"));
    f->Win().SetUpdateSettings(settings);
    Check({});
    QCOMPARE(ShownTexts(), std::vector<std::string>{"The server answered " + m_oServer.Url("/status/500") +
                                                    " with HTTP status 500."});
    QCOMPARE(ShownDialogs()[0].m_eType, mtError);
  }

  // A build without the maker's address: information, and the update part is
  // not even needed for it.
  void withoutAnAddressTheCheckInforms() {
    Start("99.1", "/files/gui-package.zip");
    TUpdateSettings settings = m_pShell->Settings(&m_oKey, "");
    settings.m_sModulePath = m_pTmp->Path() + "/pellox-updater.so";
    f->Win().SetUpdateSettings(settings);
    Check({});
    QCOMPARE(ShownTexts(), std::vector<std::string>{"This build has no address for the update check."});
    QCOMPARE(ShownDialogs()[0].m_eType, mtInformation);
    QCOMPARE(ShownDialogs()[0].m_sCaption, "Information");
    QCOMPARE(ShownDialogs()[0].m_aButtons, std::vector<std::string>{"OK"});
    QVERIFY(m_oServer.TakeRequests().empty());
  }

  void withoutTheUpdatePartTheCheckSaysSo() {
    Start("99.1", "/files/gui-package.zip");
    TUpdateSettings settings = m_pShell->Settings(&m_oKey, m_oServer.Url("/files/gui-manifest.json"));
    settings.m_sModulePath = m_pTmp->Path() + "/pellox-updater.so";
    f->Win().SetUpdateSettings(settings);
    Check({});
    QCOMPARE(ShownTexts(), std::vector<std::string>{"Unable to check for updates: the update part " +
                                                    settings.m_sModulePath + " is missing."});
    QCOMPARE(ShownDialogs()[0].m_eType, mtError);
    QVERIFY(m_oServer.TakeRequests().empty());
    QVERIFY(f->Win().isVisible());
  }

  void withoutAKeyTheAddressOpensInTheBrowser() {
    Start("99.1", "/files/gui-package.zip", false);
    Check({mrOk});
    QCOMPARE(ShownTexts(), std::vector<std::string>{"An update is available for 99.1. This build cannot check its "
                                                    "signature: open its address in the browser?"});
    QCOMPARE(m_pShell->m_aCalls.size(), size_t(1));
    QCOMPARE(m_pShell->m_aCalls[0].m_sPath, m_oServer.Url("/files/gui-package.zip"));
    QCOMPARE(m_oServer.TakeRequests(), std::vector<std::string>{"/files/gui-manifest.json"});
    QVERIFY(f->Win().isVisible());
  }
};

QTEST_MAIN(TUpdateGuiTest)
#include "UpdateGuiTest.moc"
